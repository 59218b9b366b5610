#include "platform/downloads/progress_bar.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kCancel = "Annuler";

}  // namespace

ProgressBar::ProgressBar(GtkOverlay* overlay, std::string name, std::function<void()> cancel)
    : on_cancel_(std::move(cancel)) {
  box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  g_object_ref_sink(box_);
  gtk_style_context_add_class(gtk_widget_get_style_context(box_), "app-notification");
  gtk_widget_set_halign(box_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box_, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(box_, 12);
  bar_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
  gtk_progress_bar_set_text(bar_, name.c_str());
  gtk_progress_bar_set_show_text(bar_, TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(bar_), 320, -1);
  gtk_widget_set_valign(GTK_WIDGET(bar_), GTK_ALIGN_CENTER);
  cancel_ = GTK_BUTTON(gtk_button_new_with_label(kCancel));
  g_signal_connect(cancel_, "clicked", G_CALLBACK(&ProgressBar::on_cancel), this);
  gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(bar_), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(cancel_), FALSE, FALSE, 0);
  gtk_widget_show(GTK_WIDGET(bar_));
  gtk_widget_show(GTK_WIDGET(cancel_));
  gtk_widget_set_no_show_all(box_, TRUE);
  gtk_overlay_add_overlay(overlay, box_);
}

ProgressBar::~ProgressBar() {
  g_signal_handlers_disconnect_by_data(cancel_, this);
  if (GtkWidget* parent = gtk_widget_get_parent(box_)) gtk_container_remove(GTK_CONTAINER(parent), box_);
  g_object_unref(box_);
}

void ProgressBar::show(double fraction) {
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
