#include "platform/window/user_activation.hpp"

namespace celdor::platform {

UserActivation::UserActivation(GtkWidget* view) : view_(GTK_WIDGET(g_object_ref(view))) {
  // Connected before the view's own handlers run: the page sees the event afterwards, as usual.
  for (const char* signal : {"button-press-event", "key-press-event", "touch-event"})
    g_signal_connect(view_, signal, G_CALLBACK(&UserActivation::on_input), this);
}

UserActivation::~UserActivation() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

gboolean UserActivation::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<UserActivation*>(data);
  if (event->type == GDK_TOUCH_UPDATE || event->type == GDK_TOUCH_CANCEL) return FALSE;
  self->pending_ = true;
  self->when_ = std::chrono::steady_clock::now();
  return FALSE;
}

bool UserActivation::consume() {
  const bool fresh = pending_ && std::chrono::steady_clock::now() - when_ < kLifetime;
  pending_ = false;
  return fresh;
}

bool UserActivation::is_recent() const {
  return when_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() - when_ < kLifetime;
}

}  // namespace celdor::platform
