// Files dragged onto a web view from other programs, reported as they come, move, drop and go.
// Drags that offer no file list, and drags started inside the program, stay the page's own.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace celdor::platform {

struct DropEvent {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // enter and drop: the dragged local files, as UTF-8
  double x = 0, y = 0;             // enter, over and drop: in the view, in physical pixels
};

// Reports `view`'s file drags to `handler` for as long as the view lives.
void watch_file_drops(WebKitWebView* view, std::function<void(const DropEvent&)> handler);

}  // namespace celdor::platform
