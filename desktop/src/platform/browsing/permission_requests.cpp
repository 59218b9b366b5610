#include "platform/browsing/permission_requests.hpp"

#include "platform/bridge/page_trust.hpp"
#include "platform/core/application.hpp"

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

void PermissionRequests::watch(Window& window) {
  g_signal_connect(window.web_view(), "permission-request", G_CALLBACK(&PermissionRequests::on_permission_request),
                   this);
}

gboolean PermissionRequests::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                   gpointer data) {
  const auto* self = static_cast<PermissionRequests*>(data);
  Window* window = self->app_.window_of(view);
  const char* page = webkit_web_view_get_uri(view);
  const bool granted =
      window && page &&
      permission_granted(kind_of(request), page_kind(page, *window), window->user_activation().is_recent());
  if (granted) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace celdor::platform
