// Events for pages: those pages emit (event:emit, event:emit_to) and the framework's own, such as
// a window's file drops. An event reaches only the documents that listen to it, each in the web
// view it listens in; no other page ever receives it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace celdor::platform {

class Window;

// The names of the framework's own events.
inline constexpr std::string_view kDragEnterEvent = "celdor://drag-enter";
inline constexpr std::string_view kDragOverEvent = "celdor://drag-over";
inline constexpr std::string_view kDragDropEvent = "celdor://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "celdor://drag-leave";

class EventHub {
 public:
  EventHub() = default;
  ~EventHub();
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Delivers to `window`'s web view from now on, and reports its file drops when the window
  // takes them. Its listeners are forgotten when its page is replaced and when it closes.
  void attach(Window& window);

  // A listener of `event` in the document `document` of the web view `webview`; `handler` is
  // the document's own key for the function to call. Returns the listener's id.
  std::uint64_t listen(std::string webview, std::uint64_t document, std::string event, std::uint64_t handler);
  // Only a listener of `webview` itself can be removed from there; false when none was.
  bool unlisten(std::string_view webview, std::uint64_t id);

  void emit(std::string_view event, const nlohmann::json& payload);
  void emit_to(std::string_view webview, std::string_view event, const nlohmann::json& payload);

 private:
  struct Listener {
    std::uint64_t id;
    std::string webview;
    std::uint64_t document;
    std::string event;
    std::uint64_t handler;
  };
  void deliver(std::string_view event, const nlohmann::json& payload, std::string_view only_webview);
  void forget(std::string_view webview);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  std::vector<Listener> listeners_;
  std::map<std::string, WebKitWebView*, std::less<>> views_;
  std::uint64_t next_id_ = 1;
};

}  // namespace celdor::platform
