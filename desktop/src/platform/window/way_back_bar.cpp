/*
 * Shows a bar with a button over the page whenever a committed load ends up away from the editor,
 * and hides it again on the next load that does not. Each commit compares the page's address and
 * HTTP status with the destination ServerOrigin recorded when the first page left, so nothing
 * shows before then. Pressing the button hides the bar and runs the callback given at
 * construction.
 */
#include "platform/window/way_back_bar.hpp"

#include "platform/assets/app_scheme.hpp"

namespace celdor::platform {

bool is_away_from_editor(std::string_view address, unsigned status, const std::optional<WebOrigin>& editor) {
  if (!editor || is_app_url(address)) return false;
  // An address without a web origin also differs from the editor's. On the editor's own origin,
  // 403 counts as away, while 200 or 0 does not.
  return web_origin(address) != editor || status >= 400;
}

WayBackBar::WayBackBar(GtkOverlay* overlay, WebKitWebView* view, const ServerOrigin& server, std::function<void()> back)
    : view_(retain(view)),
      server_(server),
      bar_(sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12))),
      back_(std::move(back)) {
  GtkWidget* bar = bar_.get();
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "app-notification");
  gtk_widget_set_halign(bar, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  button_ = retain(GTK_BUTTON(gtk_button_new_with_label(kBackToTheEditor)));
  GtkWidget* button = GTK_WIDGET(button_.get());
  gtk_style_context_add_class(gtk_widget_get_style_context(button), "suggested-action");
  gtk_box_pack_start(GTK_BOX(bar), gtk_label_new(kLeftTheEditor), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  // Makes the label and button visible once, so that later only the bar itself needs showing or
  // hiding.
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);  // shown only when a page is away from the editor
  gtk_overlay_add_overlay(overlay, bar);
  g_signal_connect(button, "clicked", G_CALLBACK(&WayBackBar::on_back), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WayBackBar::on_load_changed), this);
}

WayBackBar::~WayBackBar() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(button_.get(), this);
  // There is no parent left when the window was destroyed first.
  if (GtkWidget* parent = gtk_widget_get_parent(bar_.get())) gtk_container_remove(GTK_CONTAINER(parent), bar_.get());
}

void WayBackBar::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WayBackBar*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  WebKitWebResource* page = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
  const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
  gtk_widget_set_visible(self->bar_.get(), uri && is_away_from_editor(uri, status, self->server_.destination()));
}

void WayBackBar::on_back(GtkButton*, gpointer data) {
  auto* self = static_cast<WayBackBar*>(data);
  // Hidden before the callback runs, since `self` may be gone afterwards.
  gtk_widget_hide(self->bar_.get());
  // A copy: going back may replace what holds this bar.
  const auto back = self->back_;
  if (back) back();
}

}  // namespace celdor::platform
