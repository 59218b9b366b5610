// What a document may ask the user's machine for beyond the page itself, judged for the document
// that asks (the web process names it just before the engine's request). Reading the clipboard:
// the program's own pages and the window's trusted server, once for each click or key press of the
// user in that document. Notifications: the trusted server, shown by the desktop's notification
// service. Everything else (location, camera, microphone, any other origin, a frame of another
// origin, a request nobody owns up to) is refused without a question.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/acl/acl.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Window;

enum class PermissionKind { clipboard_read, notifications, other };

// The rule above, for a page of `kind`; `user_active`: the user has just clicked or typed in it.
bool permission_granted(PermissionKind permission, PageKind kind, bool user_active);

class PermissionRequests {
 public:
  explicit PermissionRequests(const WindowLookup& windows) : windows_(windows) {}
  PermissionRequests(const PermissionRequests&) = delete;
  PermissionRequests& operator=(const PermissionRequests&) = delete;

  void watch(Window& window);

 private:
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);

  const WindowLookup& windows_;
};

}  // namespace celdor::platform
