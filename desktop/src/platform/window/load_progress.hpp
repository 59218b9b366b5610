// A thin bar along the top of the page while a page takes long to load (over half a second),
// following the engine's estimate; gone when the load ends or fails.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class LoadProgress {
 public:
  static constexpr std::chrono::milliseconds kDelay{500};

  LoadProgress(WebKitWebView* view, GtkOverlay* overlay);
  ~LoadProgress();
  LoadProgress(const LoadProgress&) = delete;
  LoadProgress& operator=(const LoadProgress&) = delete;

  bool is_shown() const { return gtk_widget_get_visible(bar_.get()); }

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_progress(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delay_over(gpointer self);
  void stop_timer();

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkWidget> bar_;  // the window may destroy it first
  guint timer_ = 0;
};

}  // namespace celdor::platform
