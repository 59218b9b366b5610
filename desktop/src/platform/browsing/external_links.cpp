#include "platform/browsing/external_links.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/assets/app_scheme.hpp"
#include "platform/services/opener.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

std::string scheme_of(std::string_view url) {
  const char* scheme = g_uri_peek_scheme(std::string(url).c_str());
  return scheme ? scheme : "";  // interned: lower case, never freed
}

}  // namespace

bool is_shown_in_view(std::string_view url) {
  // about:blank, blob: and data: are the engine's own, under its own rules.
  static constexpr std::array<std::string_view, 5> kShown = {"http", "https", "about", "blob", "data"};
  const std::string scheme = scheme_of(url);
  return scheme == kAppScheme || std::ranges::find(kShown, scheme) != kShown.end();
}

void ExternalLinks::watch(Window& window) {
  g_signal_connect(window.web_view(), "decide-policy", G_CALLBACK(&ExternalLinks::on_decide_policy), this);
}

gboolean ExternalLinks::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || is_shown_in_view(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);

  // Only what the user asked for, in a document that may use the opener: a page's script alone
  // cannot start the mail program again and again, nor a frame when the user clicked its page.
  // The engine does not say which document follows the link: the one the user's click reached
  // stands for it, and the engine says whether the user's gesture is behind the link.
  const auto* self = static_cast<ExternalLinks*>(data);
  const std::string scheme = scheme_of(uri);
  Window* window = self->windows_.window_of(view);
  if (window && (scheme == "mailto" || scheme == "tel") && webkit_navigation_action_is_user_gesture(action) &&
      window->user_activation().consume_if(
          [&](const AskingDocument& document) { return page_may_open(self->acl_, *window, document, uri); }))
    open_with_desktop(uri);
  return TRUE;
}

}  // namespace celdor::platform
