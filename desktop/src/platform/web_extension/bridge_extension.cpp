// The web-process half of the script bridge. It installs the page interface in every frame and
// sends each call to the UI process together with the address of the document that made it, as
// the engine knows it: a page's script has no say in it.
//
// Messages: "celdor.invoke" (s command, s document address, b body is raw bytes, ay body) and
// its reply (b resolved, b payload is JSON text ending in NUL, ay payload).
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kInvokeMessage = "celdor.invoke";

struct ExtensionData {
  WebKitWebExtension* extension;
  std::string interface_script;  // "(function (post) { ... })"
};

ExtensionData* extension_data = nullptr;  // lives as long as the web process

// The address of the document whose script runs now: the realm of the running call. It is read
// from the engine's Document itself, never from a script-visible property a page could redefine
// (window.document is unforgeable). A frame's own address is no substitute: while a navigation
// swaps processes, the page left behind keeps running its timers although its frame already
// names the next address.
std::string calling_document_url() {
  JSCContext* context = jsc_context_get_current();
  if (!context) return {};
  JSCValue* document = jsc_context_get_value(context, "document");
  std::string url;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitDOMNode* node = document ? webkit_dom_node_for_js_value(document) : nullptr;
  if (node && WEBKIT_DOM_IS_DOCUMENT(node)) {
    if (char* text = webkit_dom_document_get_url(WEBKIT_DOM_DOCUMENT(node))) {
      url = text;
      g_free(text);
    }
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (document) g_object_unref(document);
  return url;
}

struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
};

void settle(JSCValue* function, JSCValue* value) {
  if (JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, value, G_TYPE_NONE)) g_object_unref(result);
  JSCContext* context = jsc_value_get_context(function);
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
}

void reject_with(JSCValue* reject, const char* message) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(reject), message);
  settle(reject, value);
  g_object_unref(value);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bbay)"))) {
    gboolean resolved = FALSE, is_json = FALSE;
    GVariant* payload = nullptr;
    g_variant_get(params, "(bb@ay)", &resolved, &is_json, &payload);
    GBytes* bytes = g_variant_get_data_as_bytes(payload);
    JSCContext* context = jsc_value_get_context(call->resolve);
    JSCValue* value = nullptr;
    if (is_json) {
      gsize size = 0;
      const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      value = (size > 0 && text[size - 1] == '\0') ? jsc_value_new_from_json(context, text) : nullptr;
      if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
    } else {
      value = jsc_value_new_string_from_bytes(context, bytes);
    }
    if (value) {
      settle(resolved ? call->resolve : call->reject, value);
      g_object_unref(value);
    } else {
      reject_with(call->reject, "malformed answer from the application");
    }
    g_bytes_unref(bytes);
    g_variant_unref(payload);
  } else {
    reject_with(call->reject, error ? error->message : "malformed answer from the application");
  }
  g_clear_error(&error);
  if (reply) g_object_unref(reply);
  g_object_unref(call->resolve);
  g_object_unref(call->reject);
  delete call;
}

// The call body: raw bytes for an ArrayBuffer or typed array, JSON text for anything else.
// Returns null (and sets `error`) when the value cannot be serialised.
GBytes* encode_body(JSCValue* args, gboolean* is_bytes, std::string* error) {
  *is_bytes = FALSE;
  if (jsc_value_is_undefined(args)) return g_bytes_new_static("{}", 2);
  if (jsc_value_is_array_buffer(args)) {
    gsize size = 0;
    gpointer data = jsc_value_array_buffer_get_data(args, &size);
    *is_bytes = TRUE;
    return g_bytes_new(data, size);
  }
  if (jsc_value_is_typed_array(args)) {
    gsize length = 0;
    gpointer data = jsc_value_typed_array_get_data(args, &length);
    *is_bytes = TRUE;
    return g_bytes_new(data, jsc_value_typed_array_get_size(args));
  }
  JSCContext* context = jsc_value_get_context(args);
  char* json = jsc_value_to_json(args, 0);
  if (JSCException* exception = jsc_context_get_exception(context)) {
    *error = std::string("the arguments cannot be sent: ") + jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
    g_free(json);
    return nullptr;
  }
  if (!json) return g_bytes_new_static("null", 4);  // functions and other values without JSON form
  return g_bytes_new_take(json, std::strlen(json));
}

// post(command, args, resolve, reject): the one native entry point of the page interface.
void post(JSCValue* command, JSCValue* args, JSCValue* resolve, JSCValue* reject, gpointer data) {
  // Looked up by identifier: the page may have closed while a script still holds this function.
  WebKitWebPage* page = webkit_web_extension_get_page(extension_data->extension, GPOINTER_TO_SIZE(data));
  if (!page || !jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  if (!jsc_value_is_string(command)) {
    reject_with(reject, "the command name must be a string");
    return;
  }

  gboolean is_bytes = FALSE;
  std::string error;
  GBytes* body = encode_body(args, &is_bytes, &error);
  if (!body) {
    reject_with(reject, error.c_str());
    return;
  }
  char* name = jsc_value_to_string(command);
  const std::string url = calling_document_url();
  GVariant* params = g_variant_new("(ssb@ay)", name, url.c_str(), is_bytes,
                                   g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, body, TRUE));
  g_free(name);
  g_bytes_unref(body);

  auto* call = new PendingCall{static_cast<JSCValue*>(g_object_ref(resolve)), static_cast<JSCValue*>(g_object_ref(reject))};
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kInvokeMessage, params), nullptr,
                                       on_reply, call);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
  const auto* extension = static_cast<const ExtensionData*>(data);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);

  JSCValue* post_function = jsc_value_new_function(context, nullptr, G_CALLBACK(post),
                                                   GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr,
                                                   G_TYPE_NONE, 4, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
                                                   JSC_TYPE_VALUE);
  JSCValue* factory = jsc_context_evaluate_with_source_uri(context, extension->interface_script.c_str(),
                                                           static_cast<gssize>(extension->interface_script.size()),
                                                           "celdor://localhost/interface.js", 1);
  if (jsc_value_is_function(factory)) {
    if (JSCValue* result = jsc_value_function_call(factory, JSC_TYPE_VALUE, post_function, G_TYPE_NONE))
      g_object_unref(result);
  }
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  g_object_unref(factory);
  g_object_unref(post_function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* user_data) {
  if (!user_data || !g_variant_is_of_type(user_data, G_VARIANT_TYPE("(bs)"))) return;
  gboolean install = FALSE;
  const char* script = nullptr;
  g_variant_get(user_data, "(b&s)", &install, &script);
  if (!install) return;
  extension_data = new ExtensionData{extension, script};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   extension_data);
}
