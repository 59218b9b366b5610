// Windows that pages open (window.open, a link meant for another window): the trusted editor's
// login page gets a small window of the program's own, related to the editor's so that the
// session and `window.opener` are shared, at the user's request and one at a time. Any other
// page's window is refused, and the window says so.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/acl/acl.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {

// The program's own words for it.
inline constexpr const char* kWindowBlocked = "Fenêtre bloquée";

// Whether a page's new window may open, before the gesture is spent: the engine says the user's
// gesture is behind it, and the document that said it would ask is the program's or the trusted
// server's. The gesture must then have reached that very document.
bool may_open_popup(bool user_gesture, PageKind asker);

class Popups {
 public:
  // Makes the window of a page of `opener`'s and returns its (floating) view for the engine; null
  // when `opener` already has one, which is shown instead.
  using OpenWindow = std::function<WebKitWebView*(Window& opener)>;

  explicit Popups(OpenWindow open) : open_(std::move(open)) {}
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  void watch(Window& window);

 private:
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer binding);

  OpenWindow open_;
};

}  // namespace celdor::platform
