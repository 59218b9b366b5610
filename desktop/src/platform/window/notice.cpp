/*
 * Shows one message at a time in an info bar over the page. A new text replaces the old one and
 * restarts the countdown, and both the timer and the close button end in hide().
 */
#include "platform/window/notice.hpp"

namespace celdor::platform {
namespace {

constexpr guint kShownSeconds = 6;

}  // namespace

Notice::Notice(GtkOverlay* overlay) {
  bar_ = GTK_INFO_BAR(gtk_info_bar_new());
  gtk_info_bar_set_message_type(bar_, GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(bar_, TRUE);
  label_ = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_line_wrap(label_, TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar_)), GTK_WIDGET(label_));
  gtk_widget_set_halign(GTK_WIDGET(bar_), GTK_ALIGN_CENTER);
  gtk_widget_set_valign(GTK_WIDGET(bar_), GTK_ALIGN_START);
  gtk_widget_set_no_show_all(GTK_WIDGET(bar_), TRUE);
  // The bar is left out of show_all, which then never reaches the label, so the label is shown by
  // itself.
  gtk_widget_show(GTK_WIDGET(label_));
  g_signal_connect(bar_, "response", G_CALLBACK(&Notice::on_response), this);
  gtk_overlay_add_overlay(overlay, GTK_WIDGET(bar_));
  // Held: the window may destroy them first.
  g_object_ref(bar_);
  g_object_ref(label_);
}

Notice::~Notice() {
  if (timeout_) g_source_remove(timeout_);
  g_signal_handlers_disconnect_by_data(bar_, this);
  g_object_unref(label_);
  g_object_unref(bar_);
}

void Notice::show(const std::string& text) {
  gtk_label_set_text(label_, text.c_str());
  gtk_widget_show(GTK_WIDGET(bar_));
  // Without this the earlier message's timer would cut the new one short: a text shown 4 seconds
  // after another would go after 2.
  if (timeout_) g_source_remove(timeout_);
  timeout_ = g_timeout_add_seconds(kShownSeconds, &Notice::on_timeout, this);
}

// The label keeps its text after hiding, so the bar's visibility decides.
std::string Notice::text() const { return gtk_widget_get_visible(GTK_WIDGET(bar_)) ? gtk_label_get_text(label_) : ""; }

void Notice::hide() {
  gtk_widget_hide(GTK_WIDGET(bar_));
  if (timeout_) g_source_remove(timeout_);
  timeout_ = 0;
}

gboolean Notice::on_timeout(gpointer data) {
  auto* self = static_cast<Notice*>(data);
  // Cleared first, because hide() would otherwise remove the source that is running and the return
  // value would end it again.
  self->timeout_ = 0;
  self->hide();
  return G_SOURCE_REMOVE;
}

void Notice::on_response(GtkInfoBar*, int, gpointer data) { static_cast<Notice*>(data)->hide(); }

}  // namespace celdor::platform
