// A way back to the editor: when the window shows a page that is not the editor (another site's,
// or the server's answer to a request that failed, such as a cancelled login), a bar at the top
// offers to go back to it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/acl/origin.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/window/server_origin.hpp"

namespace celdor::platform {

inline constexpr const char* kLeftTheEditor = "Vous avez quitté l'éditeur.";
inline constexpr const char* kBackToTheEditor = "Revenir à l'éditeur";

// Whether a page at `address`, answered with HTTP `status` (0 when it came from no HTTP answer),
// is other than the editor at `editor`: the program's own pages never are.
bool is_away_from_editor(std::string_view address, unsigned status, const std::optional<WebOrigin>& editor);

class WayBackBar {
 public:
  // Adds the (hidden) bar over `overlay`'s main child, for the pages of `view`, whose editor is
  // where `server` says the window was sent; `back` runs when the user asks to go back.
  WayBackBar(GtkOverlay* overlay, WebKitWebView* view, const ServerOrigin& server, std::function<void()> back);
  ~WayBackBar();  // removes it
  WayBackBar(const WayBackBar&) = delete;
  WayBackBar& operator=(const WayBackBar&) = delete;

  bool is_shown() const { return gtk_widget_get_visible(bar_.get()); }
  // What the user presses.
  GtkButton* button() const { return button_.get(); }

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_back(GtkButton*, gpointer self);

  GObjectPtr<WebKitWebView> view_;  // held: the window may destroy it first
  const ServerOrigin& server_;
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkButton> button_;  // held: the window may destroy it first
  std::function<void()> back_;
};

}  // namespace celdor::platform
