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
  if (modifiers == GDK_MOD1_MASK && keyval == GDK_KEY_Left) return Shortcut::back;
  if (modifiers == GDK_MOD1_MASK && keyval == GDK_KEY_Right) return Shortcut::forward;
  if (keyval == GDK_KEY_Back) return Shortcut::back;
  if (keyval == GDK_KEY_Forward) return Shortcut::forward;
  if ((modifiers == 0 && keyval == GDK_KEY_F5) || (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_r))
    return Shortcut::reload;
  return Shortcut::none;
}

Shortcut shortcut_for_button(guint button) {
  // The toolkit numbers the side buttons of a mouse 8 (back) and 9 (forward).
  if (button == 8) return Shortcut::back;
  if (button == 9) return Shortcut::forward;
  return Shortcut::none;
}

Shortcuts::Shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar)
    : window_(window), view_(retain(view)), find_bar_(find_bar) {
  // After the view's own handler: the view hands a key back, to run the handlers after its own,
  // only once the page has let it pass.
  g_signal_connect_after(view_.get(), "key-press-event", G_CALLBACK(&Shortcuts::on_key_press), this);
  // Going back and forward are the window's, before the view's: the engine takes Alt+arrows and
  // every button press for the page, and a page must not keep the user from leaving it.
  g_signal_connect(view_.get(), "key-press-event", G_CALLBACK(&Shortcuts::on_history_key), this);
  g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(&Shortcuts::on_button_press), this);
}

Shortcuts::~Shortcuts() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

gboolean Shortcuts::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  return static_cast<Shortcuts*>(data)->run(shortcut_for(event->keyval, static_cast<GdkModifierType>(event->state)));
}

gboolean Shortcuts::on_history_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  const Shortcut shortcut = shortcut_for(event->keyval, static_cast<GdkModifierType>(event->state));
  if (shortcut != Shortcut::back && shortcut != Shortcut::forward) return FALSE;
  return static_cast<Shortcuts*>(data)->run(shortcut);
}

gboolean Shortcuts::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  return static_cast<Shortcuts*>(data)->run(shortcut_for_button(event->button));
}

bool Shortcuts::run(Shortcut shortcut) {
  WebKitWebView* view = view_.get();
  switch (shortcut) {
    case Shortcut::print: print(); return true;
    case Shortcut::find: find_bar_.open(); return true;
    case Shortcut::fullscreen: toggle_fullscreen(); return true;
    // The history's own steps: the page comes back as it was left, without asking it.
    case Shortcut::back:
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      return true;
    case Shortcut::forward:
      if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
      return true;
    case Shortcut::reload: webkit_web_view_reload(view); return true;
    case Shortcut::none: return false;
  }
  return false;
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
