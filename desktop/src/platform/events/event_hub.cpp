/*
 * Routes events to the page documents that listen for them. attach() records a web view under its
 * label, listen() adds an entry naming a label, a document and a handler, and both emit calls end
 * in deliver(), which sends one message for each matching entry. Entries go when their view
 * commits a new page or is destroyed. The view pointers are not owned, so the "destroy" handler
 * must take them out of the map before they dangle.
 */
#include "platform/events/event_hub.hpp"

#include <algorithm>

#include "platform/protocol/bridge_messages.hpp"
#include "platform/window/drag_drop.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

nlohmann::json position(const DropEvent& drop) { return {{"x", drop.x}, {"y", drop.y}}; }

}  // namespace

EventHub::~EventHub() {
  // The handlers carry `this` as their data; left connected, they would run on a hub that is gone.
  for (const auto& [label, view] : views_) g_signal_handlers_disconnect_by_data(view, this);
}

void EventHub::attach(Window& window) {
  WebKitWebView* view = window.web_view();
  views_[window.webview_label()] = view;
  g_signal_connect(view, "load-changed", G_CALLBACK(&EventHub::on_load_changed), this);
  g_signal_connect(view, "destroy", G_CALLBACK(&EventHub::on_view_destroyed), this);
  if (!window.config().drag_drop) return;
  // The callback holds a copy of the label, not the window, and finds the view again at each
  // event.
  watch_file_drops(view, [this, label = window.webview_label()](const DropEvent& drop) {
    switch (drop.kind) {
      case DropEvent::Kind::enter:
        return emit_to(label, kDragEnterEvent, {{"paths", drop.paths}, {"position", position(drop)}});
      case DropEvent::Kind::over: return emit_to(label, kDragOverEvent, {{"position", position(drop)}});
      case DropEvent::Kind::drop:
        return emit_to(label, kDragDropEvent, {{"paths", drop.paths}, {"position", position(drop)}});
      case DropEvent::Kind::leave: return emit_to(label, kDragLeaveEvent, nullptr);
    }
  });
}

std::uint64_t EventHub::listen(std::string webview, std::uint64_t document, std::string event, std::uint64_t handler) {
  // Ids come from one counter for all web views and are not reused, so a late unlisten() cannot
  // remove a newer listener.
  const std::uint64_t id = next_id_++;
  listeners_.push_back(Listener{id, std::move(webview), document, std::move(event), handler});
  return id;
}

bool EventHub::unlisten(std::string_view webview, std::uint64_t id) {
  return std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.webview == webview; }) > 0;
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) { deliver(event, payload, {}); }

void EventHub::emit_to(std::string_view webview, std::string_view event, const nlohmann::json& payload) {
  // deliver() takes an empty label as "every web view", so an empty target must stop here or it
  // would reach them all.
  if (!webview.empty()) deliver(event, payload, webview);
}

// The web process hands each message to the one document that listens with it, nowhere else.
void EventHub::deliver(std::string_view event, const nlohmann::json& payload, std::string_view only_webview) {
  for (const Listener& listener : listeners_) {
    if (listener.event != event || (!only_webview.empty() && listener.webview != only_webview)) continue;
    auto view = views_.find(listener.webview);
    if (view == views_.end()) continue;
    const nlohmann::json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    // File paths need not be UTF-8, and dump() throws on such bytes by default; here they become
    // replacement characters.
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    webkit_web_view_send_message_to_page(
        view->second,
        webkit_user_message_new(protocol::kEvent,
                                g_variant_new(protocol::kEventType, listener.document, listener.handler, text.c_str())),
        nullptr, nullptr, nullptr);
  }
}

void EventHub::forget(std::string_view webview) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview; });
}

// A new main document replaces every document of the view, and their listeners with them.
void EventHub::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Until the commit the old page is still in place and the load may yet fail, so its listeners
  // are kept through the earlier stages.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& self = *static_cast<EventHub*>(data);
  for (const auto& [label, known] : self.views_)
    if (known == view) return self.forget(label);
}

void EventHub::on_view_destroyed(GtkWidget* view, gpointer data) {
  auto& self = *static_cast<EventHub*>(data);
  for (auto it = self.views_.begin(); it != self.views_.end(); ++it) {
    if (GTK_WIDGET(it->second) != view) continue;
    // Once the view is out of the map the destructor no longer reaches it, so its handlers are
    // disconnected here.
    g_signal_handlers_disconnect_by_data(view, data);
    // forget() gets a view of the map's own key, so it must run before the erase.
    self.forget(it->first);
    self.views_.erase(it);
    return;
  }
}

}  // namespace celdor::platform
