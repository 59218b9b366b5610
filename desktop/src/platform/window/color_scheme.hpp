// The windows follow the desktop's light or dark preference, as the desktop portal's settings
// tell it, live. Without a session bus or a portal, the toolkit's own choice stays untouched.
#pragma once

#include <gio/gio.h>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class ColorScheme {
 public:
  // Starts following in the background; nothing here waits for the bus.
  ColorScheme();
  // Stops following and gives the toolkit back its own choice, if it was replaced.
  ~ColorScheme();
  ColorScheme(const ColorScheme&) = delete;
  ColorScheme& operator=(const ColorScheme&) = delete;

  // Whether the windows are drawn dark now.
  static bool dark();

 private:
  struct Reading;
  void on_connected(GObjectPtr<GDBusConnection> connection);
  void read(bool newer);
  static void on_read(GObject* source, GAsyncResult* result, gpointer reading);
  void apply(GVariant* value);
  static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                 GVariant* parameters, gpointer self);

  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> connection_;
  guint subscription_ = 0;
  bool toolkit_dark_ = false;  // the toolkit's own choice, before the desktop's
  bool heard_change_ = false;  // a change came before the first reading's answer
  bool applied_ = false;       // the desktop's choice replaced the toolkit's
};

}  // namespace celdor::platform
