// A page whose web process stops answering (an endless script, a process stuck) does not leave the
// user facing a frozen window: after 10 s, a bar at the foot of the window says so and offers to
// wait or to reload. It goes away by itself when the page answers again. The engine notices a
// stuck page only when it sends it input, and not every input (a click is not enough): while the
// window is shown, the bar asks the page itself, every second, to run a script of nothing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

inline constexpr const char* kUnresponsiveText = "La page ne répond plus.";
inline constexpr const char* kUnresponsiveWait = "Attendre";
inline constexpr const char* kUnresponsiveReload = "Recharger";
inline constexpr auto kUnresponsiveDelay = std::chrono::seconds(10);

class UnresponsiveBar {
 public:
  using Clock = std::chrono::steady_clock;

  // Adds the (hidden) bar over `overlay`'s main child and watches `view`; `reload` runs when the
  // user asks for it. The bar shows when the page has not answered for `delay`.
  UnresponsiveBar(GtkOverlay* overlay, WebKitWebView* view, std::function<void()> reload,
                  std::chrono::milliseconds delay = kUnresponsiveDelay);
  ~UnresponsiveBar();  // removes it
  UnresponsiveBar(const UnresponsiveBar&) = delete;
  UnresponsiveBar& operator=(const UnresponsiveBar&) = delete;

  bool shown() const { return gtk_widget_get_visible(box_.get()); }

 private:
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_probe_time(gpointer self);
  static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer self);
  static void on_page_replaced(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  // Forgets the probe on its way: its page, or its process, has gone, and no answer may come.
  void drop_probe();
  void answered();
  static gboolean on_delay_over(gpointer self);
  static void on_wait(GtkButton*, gpointer self);
  static void on_reload(GtkButton*, gpointer self);
  // Shows the bar `kUnresponsiveDelay` from now if the page has not answered by then.
  void start_waiting();
  void stop_waiting();

  WebKitWebView* view_;
  GObjectPtr<GtkWidget> box_;  // the window may destroy it first
  GtkButton* wait_;
  GtkButton* reload_button_;
  std::function<void()> reload_;
  std::chrono::milliseconds delay_;
  guint timer_ = 0;
  guint probe_timer_ = 0;
  GObjectPtr<GCancellable> probes_;              // cancelled with the bar, or with the probe dropped
  std::optional<Clock::time_point> probe_sent_;  // the probe on its way, if any
};

}  // namespace celdor::platform
