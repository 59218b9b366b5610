#include "platform/window/window.hpp"

#include <algorithm>

#include "platform/core/gobject_ptr.hpp"
#include "platform/protocol/bridge_messages.hpp"

namespace celdor::platform {
namespace {

// A page's window: small, as a login form needs, and named after its opener.
constexpr const char* kPopupLabelSuffix = "/popup";
constexpr int kPopupWidth = 520, kPopupHeight = 640, kPopupMinSide = 200, kPopupMaxSide = 1600;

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
  // Every window a page asks for comes to the program (the "create" signal), which opens it or
  // refuses it and says so, rather than the engine dropping it without a word.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  return settings;
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowConfig& config, WebKitWebContext* web_context,
                                       const std::optional<WindowIcon>& icon, ServerOrigin::Enabled server_grants,
                                       ClosedCallback on_closed) {
  auto settings = adopt(make_settings(config.webview));
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings", settings.get(), nullptr));
  auto self =
      assemble(std::unique_ptr<Window>(new Window(config, std::move(on_closed))), view, icon, std::move(server_grants));
  if (config.maximized) gtk_window_maximize(self->gtk_window());
  if (config.fullscreen) gtk_window_fullscreen(self->gtk_window());
  return self;
}

std::unique_ptr<Window> Window::create_popup(const Window& opener, const std::optional<WindowIcon>& icon,
                                             ClosedCallback on_closed) {
  WindowConfig config;
  config.label = opener.label() + kPopupLabelSuffix;
  config.title = opener.config().title;
  config.width = kPopupWidth;
  config.height = kPopupHeight;
  config.webview = opener.config().webview;
  config.drag_drop = false;
  // The engine's related view: the opener's process, session, settings and scripts.
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener.web_view()));
  std::unique_ptr<Window> self(new Window(std::move(config), std::move(on_closed)));
  self->opener_label_ = opener.label();
  self = assemble(std::move(self), view, icon, [] { return false; });
  GtkWindow* window = self->gtk_window();
  gtk_window_set_transient_for(window, opener.gtk_window());
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(&Window::on_ready_to_show), self.get());
  g_signal_connect(view, "notify::title", G_CALLBACK(&Window::on_title_changed), self.get());
  return self;
}

std::unique_ptr<Window> Window::assemble(std::unique_ptr<Window> self, WebKitWebView* view,
                                         const std::optional<WindowIcon>& icon, ServerOrigin::Enabled server_grants) {
  const WindowConfig& config = self->config_;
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

  self->web_view_ = view;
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
  // A page may close the window it opened for itself, never the program's own.
  self->close_guard_ = std::make_unique<CloseGuard>(window, self->web_view_, self->is_popup());
  self->shortcuts_ = std::make_unique<Shortcuts>(window, self->web_view_, *self->find_bar_);
  g_signal_connect(window, "destroy", G_CALLBACK(&Window::on_destroy), self.get());
  g_signal_connect(self->web_view_, "print", G_CALLBACK(&Window::on_print), self.get());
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

void Window::offer_way_back(std::function<void()> back) {
  if (overlay_) way_back_bar_ = std::make_unique<WayBackBar>(overlay_, web_view_, *server_origin_, std::move(back));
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

// The page opened in a popup has what it needs to be shown: the size it asked for, within reason.
void Window::on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* self = static_cast<Window*>(data);
  GtkWindow* window = self->window_.get();
  if (!window) return;
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  if (asked.width > 0 && asked.height > 0)
    gtk_window_resize(window, std::clamp(asked.width, kPopupMinSide, kPopupMaxSide),
                      std::clamp(asked.height, kPopupMinSide, kPopupMaxSide));
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
}

void Window::on_title_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  const char* title = self->web_view_ ? webkit_web_view_get_title(self->web_view_) : nullptr;
  if (self->window_ && title && *title) gtk_window_set_title(self->window_.get(), title);
}

void Window::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->window_.reset();
  self->web_view_ = nullptr;
  self->overlay_ = nullptr;
  if (self->on_closed_) self->on_closed_(self);  // may delete self
}

}  // namespace celdor::platform
