/*
 * Builds a notification-styled row over the page, hidden until its owner shows it, and takes it
 * out again.
 */
#include "platform/window/foot_bar.hpp"

namespace celdor::platform {

GObjectPtr<GtkWidget> add_foot_bar(GtkOverlay* overlay, std::initializer_list<GtkWidget*> children) {
  auto held = sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12));
  GtkWidget* bar = held.get();
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "app-notification");
  gtk_widget_set_halign(bar, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(bar, 12);
  bool first = true;
  for (GtkWidget* child : children) {
    gtk_box_pack_start(GTK_BOX(bar), child, first, first, 0);
    first = false;
  }
  // The children are shown first and the bar alone is hidden, so a plain gtk_widget_show on it
  // later brings up the whole row.
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  // Shown only when its owner says so, even when the window shows all it holds.
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_overlay_add_overlay(overlay, bar);
  return held;
}

void remove_foot_bar(GtkWidget* bar) {
  // A bar already out of its window has no parent: nothing to do.
  if (GtkWidget* parent = gtk_widget_get_parent(bar)) gtk_container_remove(GTK_CONTAINER(parent), bar);
}

}  // namespace celdor::platform
