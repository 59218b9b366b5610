// Who wrote a page of a window, and what the grant table lets it ask of the program, judged by the
// page's address alone.
#pragma once

#include <string_view>

#include "platform/acl/acl.hpp"

namespace celdor::platform {

class Application;
class Window;

// The program, the window's trusted server (the exact origin), or anyone else.
PageKind page_kind(std::string_view url, const Window& window);

// Whether the page at `url` shown in `window` is granted `command`.
bool page_may(const Application& app, const Window& window, std::string_view url, std::string_view command);

}  // namespace celdor::platform
