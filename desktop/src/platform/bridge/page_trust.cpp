#include "platform/bridge/page_trust.hpp"

#include "platform/acl/origin.hpp"
#include "platform/assets/app_scheme.hpp"
#include "platform/core/application.hpp"

namespace celdor::platform {

PageKind page_kind(std::string_view url, const Window& window) {
  if (is_app_url(url)) return PageKind::local;
  const auto& server = window.server_origin();
  if (server && web_origin(url) == server) return PageKind::server;
  return PageKind::remote;
}

bool page_may(const Application& app, const Window& window, std::string_view url, std::string_view command) {
  const Caller caller{window.label(), window.webview_label(), url, page_kind(url, window)};
  return !app.context().acl.check(command, caller).empty();
}

}  // namespace celdor::platform
