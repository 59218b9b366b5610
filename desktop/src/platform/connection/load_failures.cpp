#include "platform/connection/load_failures.hpp"

#include <utility>

#include "platform/acl/origin.hpp"
#include "platform/assets/app_scheme.hpp"
#include "platform/connection/certificate_exceptions.hpp"
#include "platform/core/fill_text.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/events/event_hub.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A second end of the web process this soon after the first one is no accident.
constexpr auto kCrashLoopWindow = std::chrono::seconds(30);

// Only its scheme: whatever else the address holds, the engine loads it over the network.
bool has_http_scheme(const char* uri) {
  return uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

std::string escaped(std::string_view text) {
  GCharPtr escaped(g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE));
  return escaped.get();
}

}  // namespace

std::optional<std::string_view> network_cause(const GError* error) {
  if (!error) return std::nullopt;
  if (error->domain == G_RESOLVER_ERROR) return kCauseName;
  if (error->domain == G_TLS_ERROR) return kCauseCertificate;
  if (error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_CANCELLED) return std::nullopt;
    if (error->code == G_IO_ERROR_TIMED_OUT) return kCauseTimeout;
    if (error->code == G_IO_ERROR_HOST_NOT_FOUND) return kCauseName;
    return kCauseUnreachable;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? std::nullopt : std::optional(kCauseUnreachable);
  return std::nullopt;  // policy and plug-in errors, downloads, a stopped load
}

LoadFailures::LoadFailures(EventHub& events, std::string page_url, CertificateExceptions& certificates)
    : events_(events), page_url_(std::move(page_url)), certificates_(certificates) {
  g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(&LoadFailures::on_network_changed),
                   this);
}

LoadFailures::~LoadFailures() {
  g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), this);
  for (auto& [view, watched] : watched_) g_signal_handlers_disconnect_by_data(view, this);
}

void LoadFailures::watch(Window& window) {
  WebKitWebView* view = window.web_view();
  watched_[view].window = &window;
  watched_[view].unresponsive_bar =
      std::make_unique<UnresponsiveBar>(window.overlay(), view, [this, view] { reload_unresponsive(view); });
  g_signal_connect(view, "destroy", G_CALLBACK(&LoadFailures::on_view_destroyed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&LoadFailures::on_load_failed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(&LoadFailures::on_tls_failed), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&LoadFailures::on_load_changed), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&LoadFailures::on_decide_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&LoadFailures::on_terminated), this);
}

std::string LoadFailures::page_for(std::string_view cause, std::string_view address, int attempts) const {
  return page_url_ + "?cause=" + escaped(cause) + "&address=" + escaped(address) +
         "&attempts=" + std::to_string(attempts);
}

std::optional<std::string> LoadFailures::awaited_address(WebKitWebView* view) {
  const Watched* watched = find(view);
  if (!watched || !shows_page(view)) return std::nullopt;
  GUriPtr shown(g_uri_parse(webkit_web_view_get_uri(view), G_URI_FLAGS_ENCODED_QUERY, nullptr));
  const char* query = shown ? g_uri_get_query(shown.get()) : nullptr;
  if (!query) return std::nullopt;
  const std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> members(
      g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr), &g_hash_table_unref);
  const auto* address = members ? static_cast<const char*>(g_hash_table_lookup(members.get(), "address")) : nullptr;
  if (!address || !has_http_scheme(address) || !is_servers(*watched->window, address)) return std::nullopt;
  return address;
}

void LoadFailures::probe(const std::string& address, ServerProbe::Done done) {
  probe_.probe(
      address, [this, address](GTlsCertificate* certificate) { return certificates_.trusts(address, certificate); },
      std::move(done));
}

LoadFailures::Watched* LoadFailures::find(WebKitWebView* view) {
  auto it = watched_.find(view);
  return it == watched_.end() ? nullptr : &it->second;
}

bool LoadFailures::shows_page(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && !page_url_.empty() && g_str_has_prefix(uri, (page_url_ + "?").c_str());
}

void LoadFailures::show_page(WebKitWebView* view, Watched& watched, std::string_view cause, std::string_view address) {
  const std::string page = page_for(cause, address, watched.failures_in_a_row++);
  webkit_web_view_load_uri(view, page.c_str());
}

// Where the window's first page sent it; for a window whose first page is not the program's, the
// address it was opened on is the server.
bool LoadFailures::is_servers(const Window& window, std::string_view address) {
  const auto origin = web_origin(address);
  if (!origin) return false;
  if (const auto& server = window.server_destination()) return *origin == *server;
  return origin == web_origin(resolve_app_url(window.config().url));
}

// The program's pages only ever send the window to its server, whose address may redirect elsewhere.
std::string LoadFailures::tried_address(const Watched& watched, std::string_view address) {
  return watched.leaving_for.empty() ? std::string(address) : watched.leaving_for;
}

// Only the server's address ever reaches the connection page's retry and its form: any other one
// was chosen by a page, which must not make the program's page speak for it.
void LoadFailures::failed(WebKitWebView* view, Watched& watched, std::string_view cause, std::string_view address) {
  const std::string tried = tried_address(watched, address);
  if (is_servers(*watched.window, tried)) show_page(view, watched, cause, tried);
  else if (watched.shows_a_page)  // a load that fails before it commits leaves the page as it was
    watched.window->notice().show(fill_text(kLoadFailedNotice, {address}));
  else show_page(view, watched, kCauseElsewhere, address);
}

gboolean LoadFailures::on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                                      gpointer self) {
  auto* failures = static_cast<LoadFailures*>(self);
  Watched* watched = failures->find(view);
  const auto cause = network_cause(error);
  if (!watched || failures->page_url_.empty() || !has_http_scheme(uri) || !cause) return FALSE;
  failures->failed(view, *watched, *cause, uri);
  return TRUE;
}

// Never an exception by itself: the page shows the certificate, and only the server's own, as the
// engine refused it, may be trusted there by the user.
gboolean LoadFailures::on_tls_failed(WebKitWebView* view, const char* uri, GTlsCertificate* certificate,
                                     GTlsCertificateFlags flags, gpointer self) {
  auto* failures = static_cast<LoadFailures*>(self);
  Watched* watched = failures->find(view);
  if (!watched || failures->page_url_.empty() || !has_http_scheme(uri)) return FALSE;
  // Only the server's own host and port, not one its address redirected to.
  if (is_servers(*watched->window, uri)) failures->certificates_.refused(view, uri, certificate, flags);
  else failures->certificates_.forget(view);
  failures->failed(view, *watched, kCauseCertificate, uri);
  return TRUE;
}

// A page that loads counts the failures from nought again; the connection page itself does not.
void LoadFailures::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* failures = static_cast<LoadFailures*>(self);
  Watched* watched = failures->find(view);
  if (!watched || event != WEBKIT_LOAD_COMMITTED) return;
  watched->shows_a_page = true;
  watched->leaving_for.clear();
  if (failures->shows_page(view)) return;
  watched->failures_in_a_row = 0;
  failures->certificates_.forget(view);
}

// Which address a failed load was for, before its redirects. The view's address does not say: when
// a page's own navigation starts it still names that page, and later each redirect. The program's
// own pages have no frames: while one is shown, every navigation decided is its own.
gboolean LoadFailures::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  Watched* watched = static_cast<LoadFailures*>(self)->find(view);
  if (!watched || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_is_redirect(action)) return FALSE;
  const char* shown = webkit_web_view_get_uri(view);
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  watched->leaving_for = shown && target && is_app_url(shown) ? target : "";
  if (!watched->leaving_for.empty()) static_cast<LoadFailures*>(self)->certificates_.allow_for(watched->leaving_for);
  return FALSE;
}

void LoadFailures::reload_unresponsive(WebKitWebView* view) {
  Watched* watched = find(view);
  if (!watched) return;
  watched->ended_by_user = true;
  webkit_web_view_terminate_web_process(view);
}

void LoadFailures::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* failures = static_cast<LoadFailures*>(self);
  Watched* watched = failures->find(view);
  if (!watched) return;
  watched->shows_a_page = false;  // what was drawn went with the process
  const char* shown = webkit_web_view_get_uri(view);
  if (std::exchange(watched->ended_by_user, false)) {
    if (shown) webkit_web_view_load_uri(view, shown);
    return;
  }
  const auto now = Clock::now();
  const bool again_soon = watched->last_crash && now - *watched->last_crash < kCrashLoopWindow;
  watched->last_crash = now;
  const std::string address = shown ? shown : "";
  if (again_soon && !failures->page_url_.empty()) {
    failures->show_page(view, *watched, kCauseCrash, address);
    return;
  }
  if (failures->shows_page(view) || address.empty()) webkit_web_view_reload(view);
  else webkit_web_view_load_uri(view, address.c_str());
  watched->window->notice().show(std::string(kReloadedAfterCrashNotice));
}

void LoadFailures::on_view_destroyed(GtkWidget* view, gpointer self) {
  auto* failures = static_cast<LoadFailures*>(self);
  g_signal_handlers_disconnect_by_data(view, self);
  failures->watched_.erase(WEBKIT_WEB_VIEW(view));
}

void LoadFailures::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  static_cast<LoadFailures*>(self)->events_.emit(kNetworkChangedEvent, {{"available", static_cast<bool>(available)}});
}

}  // namespace celdor::platform
