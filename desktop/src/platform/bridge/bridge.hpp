// The UI-process half of the script bridge: receives a window's page calls, checks them against
// the permission layer and hands the admitted ones to the application.
#pragma once

#include <string>
#include <vector>

namespace celdor::platform {

class CallRouter;
class Window;

// Starts taking calls from `window`'s web view.
void connect_bridge(CallRouter& router, Window& window);

// The script that the web-process half runs in every frame (script/interface.js): a function of
// the native `post` that installs window.celdor from `bundles` (the framework's first, then the
// services') and returns deliver(key, value), which calls the document's callback `key`. In a
// bundle, `celdor`, `invoke(command, args)`, `callback(fn)` (a key for fn) and `forget(key)` are in
// scope.
std::string compose_interface_script(const std::vector<std::string>& bundles);

}  // namespace celdor::platform
