#include "platform/window/window.hpp"

#include "platform/bridge/protocol.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

void apply_size_limits(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = config.min_width.value_or(0);
    geometry.min_height = config.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width.value_or(G_MAXINT);
    geometry.max_height = config.max_height.value_or(G_MAXINT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void apply_icon(GtkWindow* window, const std::optional<WindowIcon>& icon) {
  if (!icon || icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4) return;
  // The pixels are compiled in and outlive every window: no copy, no destroy function.
  auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                               icon->height, icon->width * 4, nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

WebKitSettings* make_settings(const WebViewConfig& config) {
  // WebKitGTK itself binds no zoom shortcuts, so zoom_hotkeys = false needs nothing here.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, config.javascript);
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  return settings;
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowConfig& config, WebKitWebContext* web_context,
                                       const std::optional<WindowIcon>& icon, ServerOrigin::Enabled server_grants,
                                       ClosedCallback on_closed) {
  std::unique_ptr<Window> self(new Window(config, std::move(on_closed)));

  // No reference comes with it (GTK owns its toplevels until they are destroyed): this one is ours.
  self->window_ = retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = self->window_.get();
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  apply_size_limits(window, config);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_window_set_focus_on_map(window, config.focus);
  apply_icon(window, icon);

  auto settings = adopt(make_settings(config.webview));
  self->web_view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings", settings.get(), nullptr));
  // The page fills the window under the find bar; the program's notices lie over it.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(self->web_view_));
  gtk_widget_set_vexpand(overlay, TRUE);
  self->find_bar_ = std::make_unique<FindBar>(self->web_view_);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(column), self->find_bar_->widget());
  gtk_container_add(GTK_CONTAINER(column), overlay);
  gtk_container_add(GTK_CONTAINER(window), column);
  self->overlay_ = GTK_OVERLAY(overlay);
  self->load_progress_ = std::make_unique<LoadProgress>(self->web_view_, self->overlay_);
  self->server_origin_ = std::make_unique<ServerOrigin>(self->web_view_, std::move(server_grants));
  self->user_activation_ = std::make_unique<UserActivation>(GTK_WIDGET(self->web_view_));
  self->notice_ = std::make_unique<Notice>(window, GTK_OVERLAY(overlay));
  self->close_guard_ = std::make_unique<CloseGuard>(window, self->web_view_);
  self->shortcuts_ = std::make_unique<Shortcuts>(window, self->web_view_, *self->find_bar_);
  g_signal_connect(window, "destroy", G_CALLBACK(&Window::on_destroy), self.get());
  g_signal_connect(self->web_view_, "print", G_CALLBACK(&Window::on_print), self.get());

  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  return self;
}

// A window still open goes with this object, without calling on_closed.
Window::~Window() {
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
  window_.reset();
}

void Window::load(const std::string& url) { webkit_web_view_load_uri(web_view_, url.c_str()); }

void Window::show() {
  GtkWindow* window = window_.get();
  if (!window || !config_.visible) return;
  gtk_widget_show_all(GTK_WIDGET(window));
  if (config_.focus) gtk_window_present(window);
}

void Window::restart(const std::string& first_page) {
  server_origin_->restart();
  load(first_page);
}

// A document may open the print dialog only when the user has just clicked or typed in that very
// document: otherwise it could open it again and again, or a frame could print when the user
// clicked the page around it. Handled (TRUE) means nothing is shown.
gboolean Window::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  const auto asker = self->askers_.take(protocol::kAskPrint);
  return !asker || !self->user_activation_->consume_by(asker->token);
}

void Window::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->window_.reset();
  self->web_view_ = nullptr;
  self->overlay_ = nullptr;
  if (self->on_closed_) self->on_closed_(self);  // may delete self
}

}  // namespace celdor::platform
