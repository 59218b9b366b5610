/*
 * Decides whether a page counts as local, server or remote, from its address, the documents that
 * hold it and its window. LastCallerKind keeps the latest verdict for a caller that asks
 * repeatedly, while page_may works the kind out afresh and puts it to the grant table.
 */
#include "platform/bridge/page_trust.hpp"

#include "platform/acl/origin.hpp"
#include "platform/assets/app_scheme.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

// Remote is the fallback: an address must match one of the tests to be anything else.
PageKind own_kind(std::string_view url, const Window& window) {
  if (is_app_url(url)) return PageKind::local;
  const auto& server = window.server_origin();
  if (server && web_origin(url) == server) return PageKind::server;
  return PageKind::remote;
}

}  // namespace

PageKind page_kind(std::string_view address, const std::vector<std::string>& ancestors, const Window& window) {
  // A page's own window is never the program's, whatever it shows.
  if (window.is_popup()) return PageKind::remote;
  // One remote ancestor is enough: an embedded page framed by a remote one is remote, while a
  // server page framed by an embedded one stays server.
  for (const auto& ancestor : ancestors)
    if (own_kind(ancestor, window) == PageKind::remote) return PageKind::remote;
  return own_kind(address, window);
}

PageKind page_kind(const AskingDocument& document, const Window& window) {
  return page_kind(document.address, document.ancestors, window);
}

PageKind LastCallerKind::of(std::string_view address, const std::vector<std::string>& ancestors, const Window& window) {
  // Everything page_kind reads, compared: the rule itself is never skipped for a new caller.
  if (kind_ && address == address_ && ancestors == ancestors_ && window.server_origin() == server_ &&
      window.is_popup() == popup_)
    return *kind_;
  // Every input is stored with the verdict; a stale one could let an old verdict answer for a
  // different caller.
  kind_ = page_kind(address, ancestors, window);
  address_ = address;
  ancestors_ = ancestors;
  server_ = window.server_origin();
  popup_ = window.is_popup();
  return *kind_;
}

bool page_may(const Acl& acl, const Window& window, const AskingDocument& document, std::string_view command) {
  const Caller caller{window.label(), window.webview_label(), document.address, page_kind(document, window)};
  return !acl.check(command, caller).empty();
}

}  // namespace celdor::platform
