#include "platform/bridge/bridge.hpp"

#include <gio/gunixfdlist.h>

#include <cstring>
#include <memory>

#include "platform/assets/app_scheme.hpp"
#include "platform/bridge/call_limits.hpp"
#include "platform/bridge/call_message.hpp"
#include "platform/bridge/page_trust.hpp"
#include "platform/bridge/payload_file.hpp"
#include "platform/core/application.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kInvokeMessage = "celdor.invoke";
constexpr const char* kReplyMessage = "celdor.reply";

struct BridgeBinding {
  Application* app;
  Window* window;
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

void send_reply(WebKitUserMessage* message, Answer answer) {
  GUnixFDList* files = nullptr;
  if (answer.file) {
    const int fd = answer.file.release();
    files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  } else if (answer.is_json) {
    // JSON payloads travel with their terminating NUL so the web process parses them in place.
    answer.payload.push_back('\0');
  }
  auto* owned = new std::string(std::move(answer.payload));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GVariant* payload = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  GVariant* params = g_variant_new("(bb@ay)", answer.ok, answer.is_json, payload);
  webkit_user_message_send_reply(message, files ? webkit_user_message_new_with_fd_list(kReplyMessage, params, files)
                                                : webkit_user_message_new(kReplyMessage, params));
  if (files) g_object_unref(files);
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
void route_call(Application& app, const CallMessage& call, Responder responder, std::vector<const Grant*> grants,
                std::string webview) {
  auto body = read_body(call);
  if (!body) return responder.reject(body.error());
  app.route(Invoke{call.command, std::move(*body), std::move(responder), std::move(grants), &app, std::move(webview),
                   call.document});
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const auto* binding = static_cast<const BridgeBinding*>(data);
  if (std::strcmp(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;

  std::shared_ptr<WebKitUserMessage> held(static_cast<WebKitUserMessage*>(g_object_ref(message)), g_object_unref);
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
  Responder responder(command, [held](Answer answer) { send_reply(held.get(), std::move(answer)); },
                      move_big_payload_to_file);
  Application& app = *binding->app;
  const Window& window = *binding->window;
  const Caller caller{window.label(), window.webview_label(), url, page_kind(url, window)};
  auto grants = app.context().acl.check(command, caller);
  if (const auto& observer = app.call_observer()) observer(command, caller, !grants.empty());
  if (grants.empty()) {
    responder.reject(not_allowed_message(command));
    return TRUE;
  }
  if (app.runs_in_order(command)) {
    // File work: even reading a big document's body is done on the window's lane, not here.
    app.tasks().run_in_order(window.label(), [&app, call = std::move(*call), responder = std::move(responder),
                                              grants = std::move(grants), webview = window.webview_label()]() mutable {
      route_call(app, call, std::move(responder), std::move(grants), std::move(webview));
    });
    return TRUE;
  }
  route_call(app, *call, std::move(responder), std::move(grants), window.webview_label());
  return TRUE;
}

}  // namespace

void connect_bridge(Application& app, Window& window) {
  g_signal_connect_data(window.web_view(), "user-message-received", G_CALLBACK(on_user_message),
                        new BridgeBinding{&app, &window},
                        [](gpointer data, GClosure*) { delete static_cast<BridgeBinding*>(data); },
                        GConnectFlags{});
}

std::string compose_interface_script(const std::vector<std::string>& bundles) {
  std::string script =
      "(function (post) {\n"
      "\"use strict\";\n"
      "const celdor = {};\n"
      // A name with a lone surrogate would lose what follows it on its way as UTF-8: it is refused
      // whole here, shown with U+FFFD, by the string functions as they were before any page ran.
      "const apply = Reflect.apply, wellFormed = String.prototype.isWellFormed, toWellFormed = String.prototype.toWellFormed;\n"
      "const invoke = (command, args) => new Promise((resolve, reject) => {\n"
      "  if (typeof command === \"string\" && !apply(wellFormed, command, []))\n"
      "    return reject(\"Command \" + apply(toWellFormed, command, []) + \" not allowed by ACL\");\n"
      "  post(command, args, resolve, reject);\n"
      "});\n"
      // Functions the application calls back later (event handlers), by key.
      "const callbacks = new Map();\n"
      "let lastCallback = 0;\n"
      "const callback = (fn) => { callbacks.set(++lastCallback, fn); return lastCallback; };\n"
      "const forget = (key) => { callbacks.delete(key); };\n"
      "const report = window.reportError;\n";
  for (const auto& bundle : bundles) {
    script += "{\n";
    script += bundle;
    script += "\n}\n";
  }
  script +=
      "const freeze = (object) => {\n"
      "  for (const value of Object.values(object)) if (value && typeof value === \"object\") freeze(value);\n"
      "  return Object.freeze(object);\n"
      "};\n"
      "Object.defineProperty(window, \"celdor\", { value: freeze(celdor), enumerable: false, writable: false, "
      "configurable: false });\n"
      // How the application reaches a callback; a handler's error is the page's, reported as such.
      "return (key, value) => {\n"
      "  const fn = callbacks.get(key);\n"
      "  if (fn) try { fn(value); } catch (error) { if (report) report(error); }\n"
      "};\n"
      "})";
  return script;
}

}  // namespace celdor::platform
