// What a window shows when its page cannot be loaded or its web process dies, instead of the
// engine's one English line or a frozen picture of the page.
//
// A main-frame load of the window's server that fails for a reason of the network (a name that
// does not resolve, a server that cannot be reached or does not answer in time, a certificate the
// system does not trust) is replaced by the program's own connection page, given the cause, the
// address and how many attempts came before: the page says what happened, tries again and offers
// to change the configured address. The server is the origin the window's first page sent it to
// (or, for a window whose first page is not the program's, that page's origin), so that no other
// page can choose what the connection page names and retries: any other address that fails keeps
// the page shown and says so in a notice, or, with no page to keep, gets the connection page's
// plain "could not be loaded", without a form or a retry. A web
// process that ends without being asked to is started again on the same address; if it ends again
// within 30 s, the connection page says so instead, so that a page that kills its process cannot
// loop. The page loaded again comes with a notice that what was not saved may be lost. Network
// changes reach that page as an event, for it to retry at once. A process that stops answering
// gets the bar of unresponsive_bar.hpp, whose "Recharger" ends it and loads the page anew.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/connection/server_probe.hpp"
#include "platform/connection/unresponsive_bar.hpp"

namespace celdor::platform {

class CertificateExceptions;
class EventHub;
class Window;

// The causes, as the connection page reads them from its address.
inline constexpr std::string_view kCauseName = "name";
inline constexpr std::string_view kCauseUnreachable = "unreachable";
inline constexpr std::string_view kCauseTimeout = "timeout";
inline constexpr std::string_view kCauseCertificate = "certificate";
inline constexpr std::string_view kCauseCrash = "crash";
inline constexpr std::string_view kCauseElsewhere = "elsewhere";  // an address that is not the server's

// The notice over a page kept after an address that is not the server's failed to load.
inline constexpr std::string_view kLoadFailedNotice = "Impossible de charger {}";
// The notice over a page loaded again after its web process ended by itself.
inline constexpr std::string_view kReloadedAfterCrashNotice =
    "La page s'est arrêtée et a été rechargée : ce qui n'était pas enregistré a pu être perdu.";

// The event the connection page hears when the network comes back or changes.
inline constexpr std::string_view kNetworkChangedEvent = "celdor://network-changed";

// The cause a failed load is shown for, or nothing when it is no failure of the network (a load
// the user or the program stopped, a download, an HTTP error page).
std::optional<std::string_view> network_cause(const GError* error);

class LoadFailures {
 public:
  // `page_url`: the program's connection page; empty leaves failures to the engine. `certificates`
  // is told of the server's certificates the engine refuses, and of where the program's pages go.
  LoadFailures(EventHub& events, std::string page_url, CertificateExceptions& certificates);
  ~LoadFailures();
  LoadFailures(const LoadFailures&) = delete;
  LoadFailures& operator=(const LoadFailures&) = delete;

  void watch(Window& window);

  // The connection page's address for a cause, the address that failed and the attempts so far.
  std::string page_for(std::string_view cause, std::string_view address, int attempts) const;

  // The server's address that the connection page shown in `view` is waiting for; nothing when
  // it shows something else, or names an address that is not the server's.
  std::optional<std::string> awaited_address(WebKitWebView* view);
  // Whether the server at `address` answers now, its certificate judged as the window would.
  void probe(const std::string& address, ServerProbe::Done done);

 private:
  struct Watched {
    Window* window = nullptr;   // the view's own: goes after it, and is only read while it loads
    std::string leaving_for;    // where a page of the program's own sends the view, before any redirect
    bool shows_a_page = false;  // a page has been committed since the web process started
    int failures_in_a_row = 0;
    std::optional<std::chrono::steady_clock::time_point> last_crash;
    bool ended_by_user = false;  // the user asked to reload a page that no longer answered
    std::unique_ptr<UnresponsiveBar> unresponsive_bar;
  };

  void reload_unresponsive(WebKitWebView* view);
  void show_page(WebKitWebView* view, Watched& watched, std::string_view cause, std::string_view address);
  void failed(WebKitWebView* view, Watched& watched, std::string_view cause, std::string_view address);
  static std::string tried_address(const Watched& watched, std::string_view address);
  static bool is_servers(const Window& window, std::string_view address);
  bool shows_page(WebKitWebView* view) const;
  Watched* find(WebKitWebView* view);

  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_tls_failed(WebKitWebView* view, const char* uri, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  EventHub& events_;
  std::string page_url_;
  CertificateExceptions& certificates_;
  std::map<WebKitWebView*, Watched> watched_;
  ServerProbe probe_;
};

}  // namespace celdor::platform
