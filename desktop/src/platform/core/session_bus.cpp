/*
 * Finds the session bus address from the environment and opens a connection to it asynchronously.
 * The caller's function travels as callback data on the heap, and the finishing callback takes it
 * back and frees it on every path, cancelled or not.
 */
#include "platform/core/session_bus.hpp"

#include <sys/stat.h>

#include "platform/core/glib_data.hpp"

namespace celdor::platform {

std::optional<std::string> session_bus_address() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime_dir || !*runtime_dir) return std::nullopt;
  GCharPtr socket(g_build_filename(runtime_dir, "bus", nullptr));
  struct stat status {};
  // A missing path or a leftover ordinary file counts as no bus.
  if (stat(socket.get(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  // Address syntax reserves some characters, so a space in the path, for instance, becomes %20.
  GCharPtr escaped(g_dbus_address_escape_value(socket.get()));
  return std::string("unix:path=") + escaped.get();
}

void connect_session_bus(GCancellable* cancellable, std::function<void(GObjectPtr<GDBusConnection>)> done) {
  const auto address = session_bus_address();
  if (!address) return done(nullptr);
  using Done = std::function<void(GObjectPtr<GDBusConnection>)>;
  g_dbus_connection_new_for_address(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto done = take_callback_data<Done>(data);
        GError* raw_error = nullptr;
        auto connection = adopt(g_dbus_connection_new_for_address_finish(result, &raw_error));
        GErrorPtr error(raw_error);
        // Whoever cancelled may already be gone, so nothing is called. Any other failure leaves
        // the connection null and is passed on that way.
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        (*done)(std::move(connection));
      },
      callback_data(std::make_unique<Done>(std::move(done))));
}

}  // namespace celdor::platform
