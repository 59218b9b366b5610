// The web view's context menu, as an application's: editing, spelling, copying links and images,
// saving through the download chooser; none of a browser's navigation. Opening a link in the
// browser and saving a link or image are offered for the document under the menu, as the web
// process names it: the first when that document may use the opener, the others when it is the
// page itself or a frame of its origin.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/acl/acl.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Downloads;
class Window;

// Whether an item of the engine's with this action stays in the menu.
bool is_kept_in_context_menu(WebKitContextMenuAction action);

class ContextMenu {
 public:
  ContextMenu(const WindowLookup& windows, const Acl& acl, Downloads& downloads)
      : windows_(windows), acl_(acl), downloads_(downloads) {}
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  void watch(Window& window);

 private:
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                  gpointer self);

  const WindowLookup& windows_;
  const Acl& acl_;
  Downloads& downloads_;
};

}  // namespace celdor::platform
