// A page's notifications, shown by the desktop's notification service in the program's name: its
// name, its icon and its launcher, with a French action. The engine's own would name a launcher
// of the engine's making and offer an English "Acknowledge". Clicking one tells the page and brings
// its window forward; one the page closes leaves the desktop too.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Window;

// The action of a notification, offered as a click on it.
inline constexpr const char* kNotificationAction = "Afficher";

// How the program names itself to the desktop.
struct NotifierIdentity {
  std::string name;           // "Kelvanto Celdor"
  std::string icon;           // the icon theme's name of the program's icon
  std::string desktop_entry;  // the launcher's file name, without ".desktop"
};

class DesktopNotifications {
 public:
  DesktopNotifications(const WindowLookup& windows, NotifierIdentity identity);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void watch(Window& window);

 private:
  struct Note {
    GObjectPtr<WebKitNotification> notification;
    std::string window_label;
  };

  static gboolean on_show(WebKitWebView* view, WebKitNotification* notification, gpointer self);
  static void on_page_closed(WebKitNotification* notification, gpointer self);
  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_notified(GObject* bus, GAsyncResult* result, gpointer data);
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer self);
  void connected(GObjectPtr<GDBusConnection> bus);
  void notify(Note note);
  void forget(guint32 id);

  const WindowLookup& windows_;
  NotifierIdentity identity_;
  GObjectPtr<GCancellable> cancellable_;  // cancelled with this object
  bool connecting_ = false;
  bool ready_ = false;   // connected, and the service's capabilities known
  bool markup_ = false;  // the service reads bodies as markup
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  std::vector<Note> pending_;      // until ready
  std::map<guint32, Note> shown_;  // by the service's id
};

}  // namespace celdor::platform
