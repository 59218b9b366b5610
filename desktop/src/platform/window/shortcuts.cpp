#include "platform/window/shortcuts.hpp"

#include "platform/core/gobject_ptr.hpp"
#include "platform/window/find_bar.hpp"

namespace celdor::platform {

Shortcut shortcut_for(guint keyval, GdkModifierType state) {
  const auto modifiers = state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(keyval);
  if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_p) return Shortcut::print;
  if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_f) return Shortcut::find;
  if (modifiers == 0 && keyval == GDK_KEY_F11) return Shortcut::fullscreen;
  return Shortcut::none;
}

Shortcuts::Shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar)
    : window_(window), view_(retain(view)), find_bar_(find_bar) {
  // After the view's own handler: the view hands a key back, to run the handlers after its own,
  // only once the page has let it pass.
  g_signal_connect_after(view_.get(), "key-press-event", G_CALLBACK(&Shortcuts::on_key_press), this);
}

Shortcuts::~Shortcuts() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

gboolean Shortcuts::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<Shortcuts*>(data);
  switch (shortcut_for(event->keyval, static_cast<GdkModifierType>(event->state))) {
    case Shortcut::print: self->print(); return TRUE;
    case Shortcut::find: self->find_bar_.open(); return TRUE;
    case Shortcut::fullscreen: self->toggle_fullscreen(); return TRUE;
    case Shortcut::none: return FALSE;
  }
  return FALSE;
}

void Shortcuts::print() {
  auto operation = adopt(webkit_print_operation_new(view_.get()));
  webkit_print_operation_run_dialog(operation.get(), window_);
}

void Shortcuts::toggle_fullscreen() {
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window_));
  if (shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(window_);
  else gtk_window_fullscreen(window_);
}

}  // namespace celdor::platform
