// Who may replace a window's top document: the page itself (or a frame of its origin), the program
// (its own loads, and whatever its own pages start), the user going back, forward or reloading, or
// a frame that the user's own click or key press reached. A frame of another origin that sends the top window elsewhere
// on its own is refused, and the page stays: its unsaved work is not lost to a frame.
//
// The engine does not say which document starts a navigation, nor, when it asks, whether the top
// or a frame is to go: the navigation's Referer names the starting document's origin (the engine
// sets it; a page can only leave it out, which counts as unknown), the engine says whether the
// user's gesture is behind it, and a navigation found to be the top's is stopped at its response
// (or, when it fails before one, its failure is not shown).
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/acl/asking_document.hpp"

namespace celdor::platform {

class Window;

inline constexpr const char* kNavigationBlocked = "Navigation bloquée";

// What is known of a navigation when the engine asks about it.
struct NavigationFacts {
  std::string_view target = {};
  std::string_view top = {};                     // the top document now shown; "" for none
  std::optional<std::string_view> referer = {};  // the starting document's address or origin
  bool user_gesture = false;                     // the engine's word that the user's gesture is behind it
  bool history_or_reload = false;
  bool program_load = false;
  const AskingDocument* gesture_document = nullptr;  // the document the user's last gesture reached
};

// Whether the navigation may replace the top document, were it the top's.
bool may_replace_top(const NavigationFacts& facts);

class TopNavigation {
 public:
  TopNavigation() = default;
  ~TopNavigation();
  TopNavigation(const TopNavigation&) = delete;
  TopNavigation& operator=(const TopNavigation&) = delete;

  void watch(Window& window);

 private:
  struct Watched {
    Window* window = nullptr;
    std::string top;                      // the committed top document
    std::map<std::string, bool> decided;  // may_replace_top by address, for a moment
    bool program_loading = false;         // a load the program asked for is on its way, redirects and all
    bool process_ended = false;           // the page's process has ended: what loads next is the program's
  };
  // Whether the top's load of `uri` was refused; it is then forgotten.
  static bool take_refusal(Watched& watched, const char* uri);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError*, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  std::map<WebKitWebView*, Watched> watched_;
};

}  // namespace celdor::platform
