// How a feature finds a window of the program: by its label, or by the web view it shows. The
// application answers; features hold this, not the application.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace celdor::platform {

class Window;

class WindowLookup {
 public:
  // Null when there is none (it may have closed meanwhile).
  virtual Window* window(std::string_view label) const = 0;
  virtual Window* window_of(const WebKitWebView* view) const = 0;

 protected:
  WindowLookup() = default;
  ~WindowLookup() = default;
  WindowLookup(const WindowLookup&) = default;
  WindowLookup& operator=(const WindowLookup&) = default;
};

}  // namespace celdor::platform
