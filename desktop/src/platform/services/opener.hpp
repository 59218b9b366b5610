// The opener service: opens addresses with the desktop's default application and shows items in
// the file manager, for the operations the permission layer grants ("opener:<operation>").
//
// Page operations (window.celdor.opener):
//   opener:open_url {url} -> null once the desktop has started the application for the address.
//     Only addresses within the opener's scope are opened; any other is refused.
//   opener:reveal_item_in_dir {paths} -> null once the file manager was asked to show the items
//     (or, without one on the session bus, their folders were opened).
// Opening files and folders with their default application (open_path) is not offered.
// With its script, every page also hands the links it would open elsewhere to opener:open_url.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/acl/asking_document.hpp"
#include "platform/services/service.hpp"

namespace celdor::platform {

// Whether `scope` lets `url` be opened: no denied entry matches it, an allowed one does, and it
// holds no white space or control character.
bool opener_allows(const Scope* scope, std::string_view url);

class Window;

// Whether `document` in `window` may have the desktop open `url`: it is granted opener:open_url
// and the address is in the opener's scope.
bool page_may_open(const Acl& acl, const Window& window, const AskingDocument& document, std::string_view url);

// Opens `uri` with the desktop's default application; `done` gets the failure's text, or nothing.
void open_with_desktop(const std::string& uri, std::function<void(std::optional<std::string>)> done = {});

// Shows `paths` (which exist) in the file manager, through its FileManager1 D-Bus interface, or
// opens their folders without one; `done` gets the failure's text, or nothing.
void reveal_with_desktop(const std::vector<std::string>& paths,
                         std::function<void(std::optional<std::string>)> done = {});

class OpenerService final : public Service {
 public:
  std::string_view name() const override { return "opener"; }
  std::string_view script() const override;
  void setup(const ServiceHost& host) override { acl_ = &host.acl; }
  bool handle(std::string_view operation, Invoke& call) override;

 private:
  const Acl* acl_ = nullptr;  // none before setup: every address is refused
};

}  // namespace celdor::platform
