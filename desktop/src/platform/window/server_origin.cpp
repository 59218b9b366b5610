#include "platform/window/server_origin.hpp"

#include <string_view>

#include "platform/assets/app_scheme.hpp"

namespace celdor::platform {

ServerOrigin::ServerOrigin(WebKitWebView* view, Enabled enabled) : view_(retain(view)), enabled_(std::move(enabled)) {
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&ServerOrigin::on_decide_policy), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&ServerOrigin::on_load_changed), this);
}

ServerOrigin::~ServerOrigin() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

void ServerOrigin::restart() {
  stage_ = Stage::first_page_loading;
  origin_.reset();
  destination_.reset();
  leaving_for_.clear();
}

// The first page has no frames: while it is shown, every navigation decided is its own.
gboolean ServerOrigin::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
  auto* self = static_cast<ServerOrigin*>(data);
  if (self->stage_ != Stage::first_page_shown || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  self->leaving_for_ = uri ? uri : "";
  return FALSE;
}

void ServerOrigin::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<ServerOrigin*>(data);
  switch (self->stage_) {
    case Stage::first_page_loading:
      // The first page's own load commits first; a first page that is not the program's trusts nothing.
      if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        self->stage_ = uri && is_app_url(uri) ? Stage::first_page_shown : Stage::decided;
      }
      return;
    case Stage::first_page_shown: {
      // The navigation the first page decided on has started: nothing else can be loading.
      if (event != WEBKIT_LOAD_STARTED) return;
      self->stage_ = Stage::decided;
      self->destination_ = web_origin(self->leaving_for_);
      const auto& origin = self->destination_;
      if (origin && may_be_trusted(*origin) && self->enabled_ && self->enabled_()) self->origin_ = origin;
      return;
    }
    case Stage::decided: return;
  }
}

}  // namespace celdor::platform
