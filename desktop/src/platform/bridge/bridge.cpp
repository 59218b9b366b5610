#include "platform/bridge/bridge.hpp"

#include <cstring>
#include <memory>

#include "platform/assets/app_scheme.hpp"
#include "platform/bridge/call_limits.hpp"
#include "platform/bridge/call_message.hpp"
#include "platform/bridge/page_trust.hpp"
#include "platform/core/application.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kInvokeMessage = "celdor.invoke";
constexpr const char* kReplyMessage = "celdor.reply";

struct BridgeBinding {
  Application* app;
  Window* window;
};

void send_reply(WebKitUserMessage* message, Answer answer) {
  // JSON payloads travel with their terminating NUL so the web process parses them in place.
  if (answer.is_json) answer.payload.push_back('\0');
  auto* owned = new std::string(std::move(answer.payload));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GVariant* payload = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kReplyMessage, g_variant_new("(bb@ay)", answer.ok, answer.is_json, payload)));
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const auto* binding = static_cast<const BridgeBinding*>(data);
  if (std::strcmp(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;

  std::shared_ptr<WebKitUserMessage> held(static_cast<WebKitUserMessage*>(g_object_ref(message)), g_object_unref);
  auto call = read_call_message(webkit_user_message_get_parameters(message));
  if (!call) {
    send_reply(message, Answer{false, false, "malformed call"});
    return TRUE;
  }
  const char* command = call->command;
  const char* url = call->url;
  // What the web process should have refused already: nothing of it is read further.
  if (const auto length = std::strlen(url); length > kMaxCallerAddressBytes) {
    send_reply(message, Answer{false, false, address_too_long_message(length)});
    return TRUE;
  }

  Responder responder(command, [held](Answer answer) { send_reply(held.get(), std::move(answer)); });
  const Window& window = *binding->window;
  const Caller caller{window.label(), window.webview_label(), url, page_kind(url, window)};
  auto grants = binding->app->context().acl.check(command, caller);
  if (const auto& observer = binding->app->call_observer()) observer(command, caller, !grants.empty());
  if (grants.empty()) {
    responder.reject(not_allowed_message(command));
    return TRUE;
  }
  if (const auto size = call->body_bytes().size(); size > kMaxCallBodyBytes) {
    responder.reject(body_too_large_message(size));
    return TRUE;
  }
  auto body = decode_body(call->is_bytes, call->body_bytes());
  if (!body) {
    responder.reject(body.error());
    return TRUE;
  }
  binding->app->route(Invoke{command, std::move(*body), std::move(responder), std::move(grants), binding->app,
                             window.webview_label(), call->document});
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
