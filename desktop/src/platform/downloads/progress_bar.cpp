/*
 * Shows one download's progress as a named bar with a cancel button, placed together at the foot
 * of the window. The constructor builds the widgets and connects the button, show() updates the
 * bar and reveals the box, and the destructor undoes both.
 */
#include "platform/downloads/progress_bar.hpp"

#include "platform/window/foot_bar.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kCancel = "Annuler";

}  // namespace

ProgressBar::ProgressBar(GtkOverlay* overlay, const std::string& name, std::function<void()> cancel)
    : on_cancel_(std::move(cancel)) {
  bar_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
  gtk_progress_bar_set_text(bar_, name.c_str());
  gtk_progress_bar_set_show_text(bar_, TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(bar_), 320, -1);
  gtk_widget_set_valign(GTK_WIDGET(bar_), GTK_ALIGN_CENTER);
  cancel_ = GTK_BUTTON(gtk_button_new_with_label(kCancel));
  g_signal_connect(cancel_, "clicked", G_CALLBACK(&ProgressBar::on_cancel), this);
  box_ = add_foot_bar(overlay, {GTK_WIDGET(bar_), GTK_WIDGET(cancel_)});
}

ProgressBar::~ProgressBar() {
  // The handler's data is a bare `this`, so it must go while the object still exists.
  g_signal_handlers_disconnect_by_data(cancel_, this);
  remove_foot_bar(box_);
}

void ProgressBar::show(double fraction) {
  // Each call moves the pulse one step: without calls it stands still.
  if (fraction < 0) gtk_progress_bar_pulse(bar_);
  else gtk_progress_bar_set_fraction(bar_, fraction);
  gtk_widget_show(box_);
}

void ProgressBar::on_cancel(GtkButton*, gpointer data) {
  // A copy: cancelling may end the download, and this bar with it, before the call returns.
  const auto cancel = static_cast<ProgressBar*>(data)->on_cancel_;
  if (cancel) cancel();
}

}  // namespace celdor::platform
