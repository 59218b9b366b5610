#include "platform/browsing/permission_requests.hpp"

#include "platform/bridge/page_trust.hpp"
#include "platform/protocol/bridge_messages.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::clipboard_read;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notifications;
  return PermissionKind::other;
}

}  // namespace

bool permission_granted(PermissionKind permission, PageKind kind, bool user_active) {
  switch (permission) {
    case PermissionKind::clipboard_read: return kind != PageKind::remote && user_active;
    case PermissionKind::notifications: return kind == PageKind::server;
    case PermissionKind::other: return false;
  }
  return false;
}

namespace {

// The engine does not say which document asks: the web process has said so just before.
bool granted_to_asker(PermissionKind permission, Window& window) {
  const char* ask = permission == PermissionKind::clipboard_read  ? protocol::kAskClipboard
                    : permission == PermissionKind::notifications ? protocol::kAskNotifications
                                                                  : nullptr;
  // Asking to notify needs no gesture, and the engine may ask again for one call: the word stays.
  const auto asker = !ask                                          ? std::nullopt
                     : permission == PermissionKind::notifications ? window.askers().peek(ask)
                                                                   : window.askers().take(ask);
  if (!asker) return false;
  const PageKind kind = page_kind(*asker, window);
  // Reading the clipboard spends the click or key press, which must have reached that document.
  if (permission == PermissionKind::clipboard_read)
    return permission_granted(permission, kind, true) && window.user_activation().consume_by(asker->token);
  return permission_granted(permission, kind, false);
}

}  // namespace

void PermissionRequests::watch(Window& window) {
  g_signal_connect(window.web_view(), "permission-request", G_CALLBACK(&PermissionRequests::on_permission_request),
                   this);
}

gboolean PermissionRequests::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                   gpointer data) {
  const auto* self = static_cast<PermissionRequests*>(data);
  Window* window = self->windows_.window_of(view);
  const bool granted = window && granted_to_asker(kind_of(request), *window);
  if (granted) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace celdor::platform
