// Who wrote a document of a window, and what the grant table lets it ask of the program: the one
// rule for every decision about a page, judged for the document that asks (asking_document.hpp),
// never for the window's address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/acl/asking_document.hpp"
#include "platform/acl/origin.hpp"

namespace celdor::platform {

class Window;

// The program, the window's trusted server (the exact origin), or anyone else. A document is the
// program's or the server's only when every document that holds it, up to the top, is one of
// those too: framed by any other page, it is anyone else. In a window a page opened (a popup),
// every document is anyone else.
PageKind page_kind(std::string_view address, const std::vector<std::string>& ancestors, const Window& window);
PageKind page_kind(const AskingDocument& document, const Window& window);

// page_kind for the calls of one window, remembered for the document that called last: the same
// address held by the same documents, in a window still trusting the same server, is the same kind.
class LastCallerKind {
 public:
  PageKind of(std::string_view address, const std::vector<std::string>& ancestors, const Window& window);

 private:
  std::optional<PageKind> kind_;
  std::string address_;
  std::vector<std::string> ancestors_;
  std::optional<WebOrigin> server_;
  bool popup_ = false;
};

// Whether `document`, in `window`, is granted `command`.
bool page_may(const Acl& acl, const Window& window, const AskingDocument& document, std::string_view command);

}  // namespace celdor::platform
