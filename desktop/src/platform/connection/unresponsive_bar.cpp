/*
 * Turns changes in the web view's responsiveness into a bar at the foot of the window. A view that
 * stops answering starts a one-shot timer, and the bar appears only if the view is still stuck
 * when that fires; an answer cancels the timer and hides the bar. Both buttons hide the bar, then
 * one starts the wait again and the other calls the function given at construction.
 */
#include "platform/connection/unresponsive_bar.hpp"

#include "platform/window/foot_bar.hpp"

namespace celdor::platform {

UnresponsiveBar::UnresponsiveBar(GtkOverlay* overlay, WebKitWebView* view, std::function<void()> reload)
    : view_(view), reload_(std::move(reload)) {
  wait_ = GTK_BUTTON(gtk_button_new_with_label(kUnresponsiveWait));
  reload_button_ = GTK_BUTTON(gtk_button_new_with_label(kUnresponsiveReload));
  g_signal_connect(wait_, "clicked", G_CALLBACK(&UnresponsiveBar::on_wait), this);
  g_signal_connect(reload_button_, "clicked", G_CALLBACK(&UnresponsiveBar::on_reload), this);
  box_ = add_foot_bar(overlay, {gtk_label_new(kUnresponsiveText), GTK_WIDGET(wait_), GTK_WIDGET(reload_button_)});
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(&UnresponsiveBar::on_responsive_changed),
                   this);
}

UnresponsiveBar::~UnresponsiveBar() {
  // A timer left running would call on_delay_over with a pointer to a destroyed bar.
  stop_waiting();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(wait_, this);
  g_signal_handlers_disconnect_by_data(reload_button_, this);
  remove_foot_bar(box_);
}

void UnresponsiveBar::start_waiting() {
  // Keeps one timer at most: a second would overwrite timer_, and the first could no longer be
  // cancelled.
  stop_waiting();
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(kUnresponsiveDelay);
  timer_ = g_timeout_add(static_cast<guint>(delay.count()), &UnresponsiveBar::on_delay_over, this);
}

void UnresponsiveBar::stop_waiting() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void UnresponsiveBar::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  if (webkit_web_view_get_is_web_process_responsive(self->view_)) {
    self->stop_waiting();
    gtk_widget_hide(self->box_);
  } else {
    self->start_waiting();
  }
}

gboolean UnresponsiveBar::on_delay_over(gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  // G_SOURCE_REMOVE ends this source, so its id is dropped; otherwise stop_waiting() would later
  // remove a source that no longer exists.
  self->timer_ = 0;
  if (!webkit_web_view_get_is_web_process_responsive(self->view_)) gtk_widget_show(self->box_);
  return G_SOURCE_REMOVE;
}

// Waiting hides the bar for as long again.
void UnresponsiveBar::on_wait(GtkButton*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  gtk_widget_hide(self->box_);
  self->start_waiting();
}

void UnresponsiveBar::on_reload(GtkButton*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  gtk_widget_hide(self->box_);
  self->stop_waiting();
  // A copy: reloading may replace what holds this bar.
  const auto reload = self->reload_;
  if (reload) reload();
}

}  // namespace celdor::platform
