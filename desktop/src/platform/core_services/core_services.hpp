// The framework's own page-callable operations, one service per group, in front of the services
// the program registers. Each file lists what its group offers; what it leaves out is refused as
// "not found" even where a grant would admit it.
#pragma once

#include <memory>
#include <vector>

#include "platform/services/service.hpp"

namespace celdor::platform {

std::unique_ptr<Service> make_app_service();      // "app": the application's identity
std::unique_ptr<Service> make_event_service();    // "event": listening to and emitting events
std::unique_ptr<Service> make_window_service();   // "window": the calling window, queried
std::unique_ptr<Service> make_webview_service();  // "webview": the calling web view, queried
std::unique_ptr<Service> make_path_service();     // "path": base folders and path text

// All of them, in that order.
std::vector<std::unique_ptr<Service>> core_services();

}  // namespace celdor::platform
