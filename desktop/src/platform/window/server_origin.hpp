// The one server a window trusts: the origin its first page, one of the program's own, sends it
// to. Pages of that origin share the grants of the program's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/acl/origin.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class ServerOrigin {
 public:
  // Asked once, when the first page leaves: whether the application lets a server be trusted.
  using Enabled = std::function<bool()>;

  // Watches the main-frame loads of `view`, which has not loaded anything yet.
  ServerOrigin(WebKitWebView* view, Enabled enabled);
  ~ServerOrigin();
  ServerOrigin(const ServerOrigin&) = delete;
  ServerOrigin& operator=(const ServerOrigin&) = delete;

  // The trusted origin, fixed by the first load that the first page starts once it is shown: the
  // address it sends the window to, before any redirect. Nothing before that, nor when the first
  // page is not the program's, the application says no, or the address may not be trusted
  // (may_be_trusted). Nothing changes it afterwards, but the program's restart().
  const std::optional<WebOrigin>& get() const { return origin_; }

  // The origin of that same address, whether trusted or not: the server the window was configured
  // to reach. Nothing before the first page leaves, when it is not the program's, or when it
  // leaves for no web address; reset by restart().
  const std::optional<WebOrigin>& destination() const { return destination_; }

  // Trusts nothing until the window's next first page has loaded and left, as when it was made.
  // For the program itself only: no page can reach it.
  void restart();

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  enum class Stage { first_page_loading, first_page_shown, decided };
  GObjectPtr<WebKitWebView> view_;  // held: the window may destroy it first
  Enabled enabled_;
  Stage stage_ = Stage::first_page_loading;
  std::string leaving_for_;  // where the first page's last navigation goes, until it starts
  std::optional<WebOrigin> destination_;
  std::optional<WebOrigin> origin_;
};

}  // namespace celdor::platform
