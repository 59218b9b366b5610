#include "platform/bridge/bridge.hpp"

#include <gio/gunixfdlist.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "generated/interface_script.hpp"
#include "platform/assets/app_scheme.hpp"
#include "platform/bridge/call_limits.hpp"
#include "platform/bridge/call_message.hpp"
#include "platform/bridge/call_router.hpp"
#include "platform/bridge/page_trust.hpp"
#include "platform/bridge/payload_file.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/variant_types.hpp"
#include "platform/protocol/bridge_messages.hpp"
#include "platform/tasks/task_runtime.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

struct BridgeBinding {
  CallRouter* router;
  Window* window;
  LastCallerKind caller_kind = {};
};

// A big answer leaves for a sealed memory file on the thread that gave it, so that the main
// thread only hands the engine a descriptor.
void move_big_payload_to_file(Answer& answer) {
  if (answer.payload.size() < kInlinePayloadBytes) return;
  if (answer.is_json) answer.payload.push_back('\0');
  if (auto file = write_payload_file(answer.payload)) {
    answer.file = std::move(file);
    std::string().swap(answer.payload);
  } else if (answer.is_json) {
    answer.payload.pop_back();  // sent inline after all
  }
}

// An answer this short is copied once more into the reply's form rather than made into members.
constexpr std::size_t kSmallReplyBytes = 4096;

// The reply of the last short answer, sent again as it is for the same answer (the engine reads a
// reply it is handed, it does not take it over): a page asks the same again and again.
struct KeptReply {
  std::string whole;  // its parameters as laid out
  GObjectPtr<WebKitUserMessage> reply;
};

WebKitUserMessage* short_reply(std::string whole) {
  static KeptReply kept;  // on the main thread only, where every answer goes
  if (!kept.reply || kept.whole != whole) {
    GVariant* params =
        g_variant_new_from_bytes(G_VARIANT_TYPE(protocol::kReplyType), bytes_of(std::string(whole)).get(), TRUE);
    kept = {std::move(whole), sink(webkit_user_message_new(protocol::kReply, params))};
  }
  return kept.reply.get();
}

void send_reply(WebKitUserMessage* message, Answer answer) {
  GObjectPtr<GUnixFDList> files;
  if (answer.file) {
    const int fd = answer.file.release();
    files = adopt(g_unix_fd_list_new_from_array(&fd, 1));  // takes the descriptor
  } else if (answer.is_json) {
    // JSON payloads travel with their terminating NUL so the web process parses them in place.
    answer.payload.push_back('\0');
  }
  // Floating: the reply takes the parameters.
  GVariant* params = nullptr;
  if (answer.payload.size() <= kSmallReplyBytes) {
    // Written as the protocol's form lays it out (two booleans of a byte each, then the payload,
    // which as the last member has no framing offset): the engine sends it as it is.
    std::string whole;
    whole.reserve(2 + answer.payload.size());
    whole += static_cast<char>(answer.ok ? 1 : 0);
    whole += static_cast<char>(answer.is_json ? 1 : 0);
    whole += answer.payload;
    if (!files) return webkit_user_message_send_reply(message, short_reply(std::move(whole)));
    params = g_variant_new_from_bytes(G_VARIANT_TYPE(protocol::kReplyType), bytes_of(std::move(whole)).get(), TRUE);
  } else {
    const GBytesPtr bytes = bytes_of(std::move(answer.payload));
    GVariant* members[] = {g_variant_new_boolean(answer.ok), g_variant_new_boolean(answer.is_json),
                           g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes.get(), TRUE)};
    params = g_variant_new_tuple(members, G_N_ELEMENTS(members));
  }
  webkit_user_message_send_reply(message,
                                 files ? webkit_user_message_new_with_fd_list(protocol::kReply, params, files.get())
                                       : webkit_user_message_new(protocol::kReply, params));
}

// The file a big body came in, when the message has one; false for a message with more than one.
bool take_body_file(WebKitUserMessage* message, CallMessage& call) {
  GUnixFDList* files = webkit_user_message_get_fd_list(message);
  if (!files || g_unix_fd_list_get_length(files) == 0) return true;
  if (g_unix_fd_list_get_length(files) != 1) return false;
  call.body_file = PayloadFile(g_unix_fd_list_get(files, 0, nullptr));  // a copy of the descriptor, ours to close
  return static_cast<bool>(call.body_file);
}

// The rest of an admitted call's road: its body is checked and read, then the call is routed.
void route_call(CallRouter& router, const CallMessage& call, Responder responder, std::vector<const Grant*> grants,
                std::string webview) {
  auto body = read_body(call);
  if (!body) return responder.reject(body.error());
  router.route(Invoke{call.command, std::move(*body), std::move(responder), std::move(grants), std::move(webview),
                      call.document});
}

// What the web process says of who asks (bridge_messages.hpp): kept by the window for the decision that
// follows.
bool on_asking_message(Window& window, WebKitUserMessage* message) {
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (std::strcmp(name, protocol::kGesture) == 0) {
    if (auto document = read_asking_document(params)) window.user_activation().reached(std::move(*document));
    return true;
  }
  if (std::strcmp(name, protocol::kAsking) != 0) return false;
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kAskingType))) return true;
  const char* kind = nullptr;
  g_variant_get_child(params, 0, "&s", &kind);
  if (auto document = read_asking_document(params, 1)) window.askers().about_to_ask(kind, std::move(*document));
  return true;
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* binding = static_cast<BridgeBinding*>(data);
  if (std::strcmp(webkit_user_message_get_name(message), protocol::kInvoke) != 0)
    return on_asking_message(*binding->window, message);

  auto call = read_call_message(webkit_user_message_get_parameters(message));
  if (!call || !take_body_file(message, *call)) {
    send_reply(message, Answer{.ok = false, .is_json = false, .payload = "malformed call"});
    return TRUE;
  }
  const char* command = call->command;
  const char* url = call->url;
  // What the web process should have refused already: nothing of it is read further.
  if (const auto length = std::strlen(url); length > kMaxCallerAddressBytes) {
    send_reply(message, Answer{.ok = false, .is_json = false, .payload = address_too_long_message(length)});
    return TRUE;
  }

  // The answer holds the message, and with it the call's parameters, until it has gone.
  Responder responder(
      command, [held = retain(message)](Answer answer) { send_reply(held.get(), std::move(answer)); },
      move_big_payload_to_file);
  CallRouter& router = *binding->router;
  const Window& window = *binding->window;
  const Caller caller{window.label(), window.webview_label(), url,
                      binding->caller_kind.of(url, call->ancestors, window)};
  auto grants = router.acl().check(command, caller);
  if (const auto& observer = router.call_observer()) observer(command, caller, !grants.empty());
  if (grants.empty()) {
    responder.reject(not_allowed_message(command));
    return TRUE;
  }
  if (router.runs_in_order(command)) {
    // File work: even reading a big document's body is done on the window's lane, not here.
    router.tasks().run_in_order(
        window.label(), [&router, call = std::move(*call), responder = std::move(responder), grants = std::move(grants),
                         webview = window.webview_label()]() mutable {
          route_call(router, call, std::move(responder), std::move(grants), std::move(webview));
        });
    return TRUE;
  }
  route_call(router, *call, std::move(responder), std::move(grants), window.webview_label());
  return TRUE;
}

}  // namespace

void connect_bridge(CallRouter& router, Window& window) {
  static const bool types_kept = [] {
    keep_variant_type(protocol::kInvokeType);
    keep_variant_type(protocol::kReplyType);
    return true;
  }();
  (void)types_kept;
  connect_owned(window.web_view(), "user-message-received", G_CALLBACK(on_user_message),
                std::make_unique<BridgeBinding>(&router, &window));
}

std::string compose_interface_script(const std::vector<std::string>& bundles) {
  // Only the template is searched for the place: nothing in a bundle is ever taken for it.
  constexpr std::string_view kBundlesPlace = "/* @bundles@ */\n";
  std::string script(generated::interface_script_text());
  std::string blocks;
  for (const auto& bundle : bundles) blocks += "{\n" + bundle + "\n}\n";
  return script.replace(script.find(kBundlesPlace), kBundlesPlace.size(), blocks);
}

}  // namespace celdor::platform
