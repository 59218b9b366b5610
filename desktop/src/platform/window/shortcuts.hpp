// The window's own keys, for what the page leaves alone: Ctrl+P prints the page, Ctrl+F opens the
// find bar, F11 switches full screen on and off, Alt+Left and Alt+Right (and the mouse's back and
// forward buttons) go back and forward, F5 and Ctrl+R load the page again. A page that handles one
// of these keys keeps it, but for going back and forward. There are no zoom keys.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class FindBar;

enum class Shortcut { none, print, find, fullscreen, back, forward, reload };

// The shortcut `keyval` with `state` stands for (Caps Lock and Num Lock aside).
Shortcut shortcut_for(guint keyval, GdkModifierType state);
// The shortcut a mouse button stands for: the back and forward buttons.
Shortcut shortcut_for_button(guint button);

class Shortcuts {
 public:
  Shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar);
  ~Shortcuts();
  Shortcuts(const Shortcuts&) = delete;
  Shortcuts& operator=(const Shortcuts&) = delete;

 private:
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_history_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  bool run(Shortcut shortcut);
  void print();
  void toggle_fullscreen();

  GtkWindow* window_;
  GObjectPtr<WebKitWebView> view_;
  FindBar& find_bar_;
};

}  // namespace celdor::platform
