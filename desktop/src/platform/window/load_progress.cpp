/*
 * Shows a progress bar over the page for loads that outlast a delay. A load's start arms a timer,
 * and its end disarms it and hides the bar, so a load that ends within the delay does not bring it
 * up. If the page is still loading when the timer fires, the bar appears at the engine's estimate
 * and follows it from there.
 */
#include "platform/window/load_progress.hpp"

namespace celdor::platform {

LoadProgress::LoadProgress(WebKitWebView* view, GtkOverlay* overlay)
    : view_(retain(view)), bar_(sink(gtk_progress_bar_new())) {
  GtkWidget* bar = bar_.get();
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "osd");  // the theme's thin bar over content
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_overlay_add_overlay(overlay, bar);
  // Clicks on the bar go through to the page beneath.
  gtk_overlay_set_overlay_pass_through(overlay, bar, TRUE);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&LoadProgress::on_load_changed), this);
  g_signal_connect(view_.get(), "notify::estimated-load-progress", G_CALLBACK(&LoadProgress::on_progress), this);
}

LoadProgress::~LoadProgress() {
  // The timer and the signal handlers hold a bare pointer to this object.
  stop_timer();
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void LoadProgress::stop_timer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void LoadProgress::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<LoadProgress*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    // A load may start while another's timer runs: the delay counts again from the newest start,
    // with a single timer.
    self->stop_timer();
    self->timer_ = g_timeout_add(kDelay.count(), &LoadProgress::on_delay_over, self);
  } else if (event == WEBKIT_LOAD_FINISHED) {  // a failed load finishes too
    self->stop_timer();
    gtk_widget_hide(self->bar_.get());
  }
}

gboolean LoadProgress::on_delay_over(gpointer data) {
  auto* self = static_cast<LoadProgress*>(data);
  // The source goes away on return, so its id is forgotten before stop_timer could remove it
  // again.
  self->timer_ = 0;
  if (webkit_web_view_is_loading(self->view_.get())) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(self->bar_.get()),
                                  webkit_web_view_get_estimated_load_progress(self->view_.get()));
    gtk_widget_show(self->bar_.get());
  }
  return G_SOURCE_REMOVE;
}

void LoadProgress::on_progress(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<LoadProgress*>(data);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(self->bar_.get()),
                                webkit_web_view_get_estimated_load_progress(self->view_.get()));
}

}  // namespace celdor::platform
