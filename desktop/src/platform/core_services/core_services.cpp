/*
 * Builds a new set of the five built-in services on each call and hands their ownership to the
 * caller, in the order pushed.
 */
#include "platform/core_services/core_services.hpp"

namespace celdor::platform {

std::vector<std::unique_ptr<Service>> core_services() {
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(make_app_service());
  services.push_back(make_event_service());
  services.push_back(make_window_service());
  services.push_back(make_webview_service());
  services.push_back(make_path_service());
  return services;
}

}  // namespace celdor::platform
