#include "platform/browsing/popups.hpp"

#include <memory>

#include "platform/bridge/page_trust.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/protocol/bridge_messages.hpp"

namespace celdor::platform {
namespace {

struct Binding {
  Popups* popups;
  Window* window;
};

}  // namespace

bool may_open_popup(bool user_gesture, PageKind asker) { return user_gesture && asker != PageKind::remote; }

void Popups::watch(Window& window) {
  connect_owned(window.web_view(), "create", G_CALLBACK(&Popups::on_create),
                std::make_unique<Binding>(Binding{this, &window}));
}

// The engine does not say which document asks for the window: the document that said it would
// (bridge_messages.hpp), in the same turn, stands for it.
GtkWidget* Popups::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const auto* binding = static_cast<const Binding*>(data);
  Window& window = *binding->window;
  const auto asker = window.askers().take(protocol::kAskPopup);
  const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  if (!asker || !may_open_popup(gesture, page_kind(*asker, window)) ||
      !window.user_activation().consume_by(asker->token)) {
    window.notice().show(kWindowBlocked);
    return nullptr;
  }
  return GTK_WIDGET(binding->popups->open_(window));
}

}  // namespace celdor::platform
