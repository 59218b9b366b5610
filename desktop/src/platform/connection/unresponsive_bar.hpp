// A page whose web process stops answering (an endless script, a process stuck) does not leave the
// user facing a frozen window: after 10 s, a bar at the foot of the window says so and offers to
// wait or to reload. It goes away by itself when the page answers again.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace celdor::platform {

inline constexpr const char* kUnresponsiveText = "La page ne répond plus.";
inline constexpr const char* kUnresponsiveWait = "Attendre";
inline constexpr const char* kUnresponsiveReload = "Recharger";
inline constexpr auto kUnresponsiveDelay = std::chrono::seconds(10);

class UnresponsiveBar {
 public:
  // Adds the (hidden) bar over `overlay`'s main child and watches `view`; `reload` runs when the
  // user asks for it.
  UnresponsiveBar(GtkOverlay* overlay, WebKitWebView* view, std::function<void()> reload);
  ~UnresponsiveBar();  // removes it
  UnresponsiveBar(const UnresponsiveBar&) = delete;
  UnresponsiveBar& operator=(const UnresponsiveBar&) = delete;

 private:
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delay_over(gpointer self);
  static void on_wait(GtkButton*, gpointer self);
  static void on_reload(GtkButton*, gpointer self);
  // Shows the bar `kUnresponsiveDelay` from now if the page has not answered by then.
  void start_waiting();
  void stop_waiting();

  WebKitWebView* view_;
  GtkWidget* box_;  // held
  GtkButton* wait_;
  GtkButton* reload_button_;
  std::function<void()> reload_;
  guint timer_ = 0;
};

}  // namespace celdor::platform
