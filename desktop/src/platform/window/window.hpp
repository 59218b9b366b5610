// One top-level window with its web view, made from its configuration.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/app_config.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/window/askers.hpp"
#include "platform/window/close_guard.hpp"
#include "platform/window/find_bar.hpp"
#include "platform/window/load_progress.hpp"
#include "platform/window/notice.hpp"
#include "platform/window/server_origin.hpp"
#include "platform/window/shortcuts.hpp"
#include "platform/window/user_activation.hpp"
#include "platform/window/way_back_bar.hpp"

namespace celdor::platform {

class Window {
 public:
  using ClosedCallback = std::function<void(Window*)>;

  // Creates the window, not yet shown; its web view has not loaded anything yet. `server_grants`
  // says, when the window's first page leaves, whether the server it goes to may be trusted.
  static std::unique_ptr<Window> create(const WindowConfig& config, WebKitWebContext* web_context,
                                        const std::optional<WindowIcon>& icon, ServerOrigin::Enabled server_grants,
                                        ClosedCallback on_closed);
  // A window a page of `opener` opens for itself (a login), around `view`, which the engine made
  // related to the opener's (the same session, and the opener kept). Made hidden; it shows itself
  // once its page is ready, goes when its page closes it, and never with its opener's grants.
  static std::unique_ptr<Window> create_popup(const Window& opener, const std::optional<WindowIcon>& icon,
                                              ClosedCallback on_closed);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return config_.label; }
  // A window holds one web view, which carries the window's label.
  const std::string& webview_label() const { return config_.label; }
  const WindowConfig& config() const { return config_; }
  // The label of the window whose page opened this one; empty for the program's own windows.
  const std::string& opener_label() const { return opener_label_; }
  // A page's window: what its pages ask for is asked by no page of the program's or its server's.
  bool is_popup() const { return !opener_label_.empty(); }
  GtkWindow* gtk_window() const { return window_.get(); }
  WebKitWebView* web_view() const { return web_view_; }
  // The origin whose pages share the grants of the program's own pages in this window, if any.
  const std::optional<WebOrigin>& server_origin() const { return server_origin_->get(); }
  // The origin the window's first page sent it to, trusted or not: its configured server.
  const std::optional<WebOrigin>& server_destination() const { return server_origin_->destination(); }
  // The user's clicks and key presses in the web view, for what a page may do only when asked.
  UserActivation& user_activation() { return *user_activation_; }
  // Which document is about to ask for what the engine asks without saying who.
  Askers& askers() { return askers_; }
  // The program's own short messages over the page.
  Notice& notice() { return *notice_; }
  // What lies over the page: the program's notices and bars go in it.
  GtkOverlay* overlay() const { return overlay_; }
  FindBar& find_bar() { return *find_bar_; }
  // Asks the user before the window closes, or its page is left.
  CloseGuard& close_guard() { return *close_guard_; }
  const LoadProgress& load_progress() const { return *load_progress_; }

  // Offers a way back to the editor whenever the window shows a page that is not it; `back`
  // takes the window there.
  void offer_way_back(std::function<void()> back);
  // The bar that offers it; null until offered.
  const WayBackBar* way_back_bar() const { return way_back_bar_.get(); }

  void load(const std::string& url);
  // Shows the window as configured (visible, focused). Done after the first load is asked for, so
  // that the page's process starts before the toolkit lays out and maps the window.
  void show();
  // Loads `first_page` as if the window had just been made: the server it trusts is chosen anew
  // when that page leaves.
  void restart(const std::string& first_page);

 private:
  Window(WindowConfig config, ClosedCallback on_closed)
      : config_(std::move(config)), on_closed_(std::move(on_closed)) {}
  // Builds the window around `view` (floating, or already ours).
  static std::unique_ptr<Window> assemble(std::unique_ptr<Window> self, WebKitWebView* view,
                                          const std::optional<WindowIcon>& icon, ServerOrigin::Enabled server_grants);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_title_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);

  WindowConfig config_;
  std::string opener_label_;
  ClosedCallback on_closed_;
  // Our own reference, so that it stays valid until the window is destroyed (closed, or by
  // ~Window); dropped then, null afterwards.
  GObjectPtr<GtkWindow> window_;
  WebKitWebView* web_view_ = nullptr;  // owned by the window; null once it is destroyed
  GtkOverlay* overlay_ = nullptr;      // owned by the window; null once it is destroyed
  std::unique_ptr<ServerOrigin> server_origin_;
  std::unique_ptr<WayBackBar> way_back_bar_;  // after the origin it reads
  std::unique_ptr<UserActivation> user_activation_;
  Askers askers_;
  std::unique_ptr<Notice> notice_;
  std::unique_ptr<CloseGuard> close_guard_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<Shortcuts> shortcuts_;
  std::unique_ptr<LoadProgress> load_progress_;
};

}  // namespace celdor::platform
