#include "platform/connection/unresponsive_bar.hpp"

#include <algorithm>

#include "platform/protocol/bridge_messages.hpp"
#include "platform/window/foot_bar.hpp"

namespace celdor::platform {
namespace {

using std::chrono::milliseconds;

// As often as the page is asked; a shorter delay (in tests) asks more often.
milliseconds probe_interval(milliseconds delay) {
  return std::clamp(delay / 10, milliseconds(100), milliseconds(1000));
}

}  // namespace

UnresponsiveBar::UnresponsiveBar(GtkOverlay* overlay, WebKitWebView* view, std::function<void()> reload,
                                 milliseconds delay)
    : view_(view), reload_(std::move(reload)), delay_(delay), probes_(adopt(g_cancellable_new())) {
  wait_ = GTK_BUTTON(gtk_button_new_with_label(kUnresponsiveWait));
  reload_button_ = GTK_BUTTON(gtk_button_new_with_label(kUnresponsiveReload));
  g_signal_connect(wait_, "clicked", G_CALLBACK(&UnresponsiveBar::on_wait), this);
  g_signal_connect(reload_button_, "clicked", G_CALLBACK(&UnresponsiveBar::on_reload), this);
  box_ = add_foot_bar(overlay, {gtk_label_new(kUnresponsiveText), GTK_WIDGET(wait_), GTK_WIDGET(reload_button_)});
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(&UnresponsiveBar::on_responsive_changed),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&UnresponsiveBar::on_page_replaced), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&UnresponsiveBar::on_process_ended), this);
  probe_timer_ =
      g_timeout_add(static_cast<guint>(probe_interval(delay_).count()), &UnresponsiveBar::on_probe_time, this);
}

UnresponsiveBar::~UnresponsiveBar() {
  stop_waiting();
  g_source_remove(probe_timer_);
  // A probe still on its way finishes as cancelled and no longer reaches this object.
  g_cancellable_cancel(probes_.get());
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(wait_, this);
  g_signal_handlers_disconnect_by_data(reload_button_, this);
  remove_foot_bar(box_.get());
}

void UnresponsiveBar::start_waiting() {
  stop_waiting();
  timer_ = g_timeout_add(static_cast<guint>(delay_.count()), &UnresponsiveBar::on_delay_over, this);
}

void UnresponsiveBar::stop_waiting() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void UnresponsiveBar::answered() {
  stop_waiting();
  gtk_widget_hide(box_.get());
}

void UnresponsiveBar::on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  if (webkit_web_view_get_is_web_process_responsive(self->view_)) self->answered();
  else self->start_waiting();
}

gboolean UnresponsiveBar::on_delay_over(gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  self->timer_ = 0;
  if (!webkit_web_view_get_is_web_process_responsive(self->view_)) gtk_widget_show(self->box_.get());
  return G_SOURCE_REMOVE;
}

// One probe at a time: while it goes unanswered, it says since when the page has been silent.
gboolean UnresponsiveBar::on_probe_time(gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  if (self->probe_sent_) {
    if (Clock::now() - *self->probe_sent_ >= self->delay_) gtk_widget_show(self->box_.get());
    return G_SOURCE_CONTINUE;
  }
  // A window nobody sees needs no bar, and its page need not be woken.
  if (!gtk_widget_get_mapped(GTK_WIDGET(self->view_))) return G_SOURCE_CONTINUE;
  self->probe_sent_ = Clock::now();
  // A message no handler takes, which the page's process answers as unhandled once its main
  // thread is free: no script runs in the page for it (a script the program runs there would count
  // as the user's gesture for the page).
  webkit_web_view_send_message_to_page(self->view_, webkit_user_message_new(protocol::kAliveProbe, nullptr),
                                       self->probes_.get(), &UnresponsiveBar::on_probe_answered, self);
  return G_SOURCE_CONTINUE;
}

// Any answer will do, an error too (unhandled, as it is; a load that replaced the page, a process
// that ended): the page is no longer stuck.
void UnresponsiveBar::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  const auto reply = adopt(webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<UnresponsiveBar*>(data);
  self->probe_sent_.reset();
  self->answered();
}

void UnresponsiveBar::drop_probe() {
  if (!probe_sent_) return;
  g_cancellable_cancel(probes_.get());
  probes_ = adopt(g_cancellable_new());
  probe_sent_.reset();
}

// A new page has its own process, or the same one answering again: what was asked of the one
// before counts no longer.
void UnresponsiveBar::on_page_replaced(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<UnresponsiveBar*>(data)->drop_probe();
}

void UnresponsiveBar::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<UnresponsiveBar*>(data)->drop_probe();
}

// Waiting hides the bar for as long again.
void UnresponsiveBar::on_wait(GtkButton*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  gtk_widget_hide(self->box_.get());
  if (self->probe_sent_) self->probe_sent_ = Clock::now();
  self->start_waiting();
}

void UnresponsiveBar::on_reload(GtkButton*, gpointer data) {
  auto* self = static_cast<UnresponsiveBar*>(data);
  gtk_widget_hide(self->box_.get());
  self->stop_waiting();
  // A copy: reloading may replace what holds this bar.
  const auto reload = self->reload_;
  if (reload) reload();
}

}  // namespace celdor::platform
