// The window's own keys, for what the page leaves alone: Ctrl+P prints the page, Ctrl+F opens the
// find bar, F11 switches full screen on and off. A page that handles one of these keys keeps it.
// There are no zoom keys.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class FindBar;

enum class Shortcut { none, print, find, fullscreen };

// The shortcut `keyval` with `state` stands for (Caps Lock and Num Lock aside).
Shortcut shortcut_for(guint keyval, GdkModifierType state);

class Shortcuts {
 public:
  Shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar);
  ~Shortcuts();
  Shortcuts(const Shortcuts&) = delete;
  Shortcuts& operator=(const Shortcuts&) = delete;

 private:
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  void print();
  void toggle_fullscreen();

  GtkWindow* window_;
  GObjectPtr<WebKitWebView> view_;
  FindBar& find_bar_;
};

}  // namespace celdor::platform
