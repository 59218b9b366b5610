#include "platform/browsing/top_navigation.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <utility>

#include "platform/acl/origin.hpp"
#include "platform/assets/app_scheme.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

// Enough for the navigations of a moment: frames load, the top document is decided on once.
constexpr std::size_t kMaxDecided = 64;

bool same_origin(std::string_view a, std::string_view b) {
  const auto origin = web_origin(a);
  return origin && origin == web_origin(b);
}

}  // namespace

bool may_replace_top(const NavigationFacts& facts) {
  if (facts.program_load || facts.history_or_reload || is_app_url(facts.target)) return true;
  // The program's own pages hold no frame of anyone else's: what they start is theirs.
  if (facts.top.empty() || facts.top == "about:blank" || is_app_url(facts.top)) return true;
  if (facts.referer && same_origin(*facts.referer, facts.top)) return true;
  // A frame the user's gesture reached may send its window elsewhere, as in a browser.
  const AskingDocument* reached = facts.gesture_document;
  return facts.user_gesture && reached && (!facts.referer || same_origin(*facts.referer, reached->address));
}

TopNavigation::~TopNavigation() {
  for (auto& [view, watched] : watched_) g_signal_handlers_disconnect_by_data(view, this);
}

void TopNavigation::watch(Window& window) {
  WebKitWebView* view = window.web_view();
  watched_[view].window = &window;
  g_signal_connect(view, "decide-policy", G_CALLBACK(&TopNavigation::on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&TopNavigation::on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&TopNavigation::on_load_failed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&TopNavigation::on_terminated), this);
  g_signal_connect(view, "destroy", G_CALLBACK(&TopNavigation::on_view_destroyed), this);
}

bool TopNavigation::take_refusal(Watched& watched, const char* uri) {
  auto decided = uri ? watched.decided.find(uri) : watched.decided.end();
  if (decided == watched.decided.end()) return false;  // one nobody asked the policy about, as the engine's own
  const bool refused = !decided->second;
  watched.decided.erase(decided);
  return refused;
}

gboolean TopNavigation::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<TopNavigation*>(data);
  auto it = self->watched_.find(view);
  if (it == self->watched_.end()) return FALSE;
  Watched& watched = it->second;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri) return FALSE;
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const auto navigation = webkit_navigation_action_get_navigation_type(action);
    // A load the program asks for is the view's address at once (a page's navigation only once it
    // has started), and another address than the one shown; once the page's process has ended, no
    // page is left to ask for anything, and what loads next (the same address again) is the
    // program's too. A redirect keeps its request's Referer and gesture, and the program's load
    // stays the program's.
    const char* shown = webkit_web_view_get_uri(view);
    bool program_load = watched.program_loading;
    if (!webkit_navigation_action_is_redirect(action)) {
      program_load = std::exchange(watched.process_ended, false) ||
                     (shown && watched.top != shown && std::strcmp(shown, uri) == 0);
      watched.program_loading = program_load;
    }
    const NavigationFacts facts{
        .target = uri,
        .top = watched.top,
        .referer = referer ? std::optional<std::string_view>(referer) : std::nullopt,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
        .history_or_reload = navigation == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
                             navigation == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                             navigation == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED,
        .program_load = program_load,
        .gesture_document = watched.window->user_activation().recent_document(),
    };
    if (watched.decided.size() >= kMaxDecided) watched.decided.clear();
    watched.decided[uri] = may_replace_top(facts);
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  if (!take_refusal(watched, webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  watched.window->notice().show(kNavigationBlocked);
  return TRUE;
}

void TopNavigation::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<TopNavigation*>(data);
  auto it = self->watched_.find(view);
  if (it == self->watched_.end() || event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  it->second.top = uri ? uri : "";
  it->second.program_loading = false;
}

// A refused navigation of the top that fails before it has a response: the page stays, and no
// page of the program's shows the address it chose.
gboolean TopNavigation::on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError*, gpointer data) {
  auto* self = static_cast<TopNavigation*>(data);
  auto it = self->watched_.find(view);
  if (it == self->watched_.end()) return FALSE;
  it->second.program_loading = false;
  if (!take_refusal(it->second, uri)) return FALSE;
  it->second.window->notice().show(kNavigationBlocked);
  return TRUE;
}

void TopNavigation::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<TopNavigation*>(data);
  if (auto it = self->watched_.find(view); it != self->watched_.end()) it->second.process_ended = true;
}

void TopNavigation::on_view_destroyed(GtkWidget* view, gpointer data) {
  auto* self = static_cast<TopNavigation*>(data);
  g_signal_handlers_disconnect_by_data(view, self);
  self->watched_.erase(WEBKIT_WEB_VIEW(view));
}

}  // namespace celdor::platform
