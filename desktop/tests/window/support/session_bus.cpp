/*
 * Starts a dbus-daemon for the test and puts services on it. PrivateSessionBus reads the daemon's
 * address from a pipe and exports it to the environment; BusService connects to such an address,
 * registers one object, then claims its name, and passes each method call to its handler.
 * FakeFileManager is such a service whose handler records what it is asked to show. The bus has to
 * be running before a service is built on it.
 */
#include "support/session_bus.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace celdor::test {

PrivateSessionBus::PrivateSessionBus() {
  // Only what the tests need: anyone may own and call anything, and there are no service files.
  dir_.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir_.path() +
                             R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
  const std::string config = "--config-file=" + dir_.file("bus.conf");
  // With --nofork the spawned pid is the daemon itself, the process the destructor signals and
  // waits for; descriptor 1 is the pipe read below.
  const char* argv[] = {"dbus-daemon", config.c_str(), "--nofork", "--print-address=1", nullptr};
  int out = -1;
  GError* error = nullptr;
  // DO_NOT_REAP_CHILD leaves the exit status for the destructor's waitpid.
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<char**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
          nullptr, nullptr, &pid_, nullptr, &out, nullptr, &error)) {
    ADD_FAILURE() << "cannot start dbus-daemon: " << error->message;
    g_error_free(error);
    return;
  }
  // The daemon prints its address once it listens.
  for (char c; read(out, &c, 1) == 1 && c != '\n';) address_ += c;
  close(out);
  if (address_.empty()) ADD_FAILURE() << "dbus-daemon gave no address";
  env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
}

PrivateSessionBus::~PrivateSessionBus() {
  // The variable is restored before the daemon stops, so it does not name a dead bus.
  env_.reset();
  // A pid of 0 means the spawn failed; kill(0, ...) would signal the test's own process group.
  if (!pid_) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
}

BusService::BusService(const std::string& address, const std::string& name, const std::string& path,
                       const std::string& interface_xml, Handler handler, Answers answers)
    : path_(path), handler_(std::move(handler)) {
  // The connection and the object answer in the context that is the thread default meanwhile.
  if (answers == Answers::on_own_thread) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
  }
  // Runs on the constructing thread even when the service has its own, so the name is requested
  // before the constructor returns.
  register_service(address, name, interface_xml);
  if (context_) {
    // The context has to be released here before the new thread can acquire it and run its loop.
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
}

// Each failure returns early and leaves the later members null or 0, which the destructor checks
// before releasing them.
void BusService::register_service(const std::string& address, const std::string& name,
                                  const std::string& interface_xml) {
  GError* error = nullptr;
  // A bus connection says Hello and gets a unique name, without which it could not own a
  // well-known one. It is not GLib's shared connection, so the destructor may close it.
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection_) {
    ADD_FAILURE() << "cannot reach the test bus: " << error->message;
    g_error_free(error);
    return;
  }
  node_ = g_dbus_node_info_new_for_xml(("<node>" + interface_xml + "</node>").c_str(), &error);
  if (!node_) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return;
  }
  static const GDBusInterfaceVTable vtable = {&BusService::on_call, nullptr, nullptr, {}};
  // Only the first interface of the XML is served, so it must declare at least one. The object
  // keeps `this` for its calls, one reason the class cannot be copied.
  registration_ = g_dbus_connection_register_object(connection_, path_.c_str(), node_->interfaces[0], &vtable, this,
                                                    nullptr, &error);
  if (!registration_) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return;
  }
  // The name is requested after the object is registered, so a caller that finds the name also
  // finds the object. With flags 0, a name owned by another connection puts this one in the queue
  // and returns 2, which is reported below.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  } else {
    // The result stays 0 here, so the check below reports the failure.
    g_error_free(error);
  }
  if (result != 1) ADD_FAILURE() << "cannot own " << name;  // 1: the primary owner
}

BusService::~BusService() {
  if (thread_.joinable()) {
    // Quit from inside the loop: a quit before the thread's loop has begun would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    // Attaching also wakes the loop if it is already waiting; the source runs once and is removed.
    g_source_attach(quit, context_);
    g_source_unref(quit);
    // After the join no handler is running on that thread, so the registration and the connection
    // can be taken down.
    thread_.join();
  }
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (node_) g_dbus_node_info_unref(node_);
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  if (loop_) g_main_loop_unref(loop_);
  if (context_) g_main_context_unref(context_);
}

// Broadcasts to the connections that subscribed, since no destination is given, and returns once
// the message is written out. A floating `parameters` is consumed.
void BusService::emit(const std::string& interface, const std::string& signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), interface.c_str(), signal.c_str(), parameters,
                                nullptr);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void BusService::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<BusService*>(data);
  // GDBus has already checked the arguments against the XML. This call takes over the invocation
  // and a floating reply; null is sent as an empty tuple.
  g_dbus_method_invocation_return_value(invocation, self->handler_(method, parameters));
}

// The handler appends to shown_, which is declared before service_ and so outlives it. It runs on
// the main thread, so shown() grows only while the main loop is iterated.
FakeFileManager::FakeFileManager(const std::string& bus_address)
    : service_(bus_address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
               R"(<interface name="org.freedesktop.FileManager1">
                    <method name="ShowItems">
                      <arg type="as" name="uris" direction="in"/>
                      <arg type="s" name="startup_id" direction="in"/>
                    </method>
                  </interface>)",
               [this](const std::string&, GVariant* parameters) -> GVariant* {
                 const char** uris = nullptr;
                 // "^a&s" allocates just the array and borrows its strings from `parameters`: the
                 // loop copies them and g_free releases the array alone. The null skips
                 // startup_id.
                 g_variant_get(parameters, "(^a&ss)", &uris, nullptr);
                 for (const char** uri = uris; *uri; ++uri) shown_.emplace_back(*uri);
                 g_free(uris);
                 return nullptr;
               }) {}

}  // namespace celdor::test
