// The desktop's session bus, reached only when the desktop runs one: the program never starts a
// bus of its own.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// DBUS_SESSION_BUS_ADDRESS, else the bus socket in XDG_RUNTIME_DIR; nothing when neither exists.
std::optional<std::string> session_bus_address();

// Connects in the background. `done` gets the connection, or null when there is no bus or it
// cannot be reached; it is not called once `cancellable` is cancelled, and may be called before
// this returns.
void connect_session_bus(GCancellable* cancellable, std::function<void(GObjectPtr<GDBusConnection>)> done);

}  // namespace celdor::platform
