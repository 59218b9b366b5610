// celdor-bench-baseline: the bare engine the shell is measured against. One 1280x800 GTK window,
// one web view, a page of a custom scheme that sends the window on to the address given.
//
//   celdor-bench-baseline [--bare | --named] URL
//
// Pages may also get one of the engine's own message handlers with reply, so that the program's
// bridge is measured against the road under it:
// --bare:  window.webkit.messageHandlers.bare.postMessage(name), answered with a number and the
//          message never read: the least a page call can cost in this engine, no JSON, no
//          interface script, nothing looked up.
// --named: window.webkit.messageHandlers.named.postMessage({name, args}), answering the three
//          commands the page benchmark calls (get_server_url, read_text_file, write_text_file)
//          as plainly as the engine allows: the documents' road, and page calls that name their
//          command and answer a string.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

std::string target;

// The page leaves through location.replace, so the target takes this page's place in the history.
void on_page(WebKitURISchemeRequest* request, gpointer) {
  const std::string html = "<!DOCTYPE html><meta charset=utf-8><title>bare</title><body><script>location.replace(\"" +
                           target + "\");</script>";
  // g_bytes_new copies the text, so the stream does not depend on html, which dies when this
  // function returns.
  GBytes* bytes = g_bytes_new(html.data(), html.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Gives an empty string when the object is null or no object, and when the property is missing or
// not a string, so callers cannot tell these from a real empty string.
std::string string_property(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return {};
  JSCValue* value = jsc_value_object_get_property(object, name);
  // Without the type test a missing property would become the text "undefined".
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string result = text ? text : "";
  g_free(text);
  g_object_unref(value);
  return result;
}

// Returns a new reference the caller must release, or nullptr for failure: an unknown name,
// arguments that are no object, or a file that cannot be read or written. The address is answered
// before args is looked at, since the page asks for it without any.
JSCValue* answer(JSCContext* js, const std::string& name, JSCValue* args) {
  if (name == "get_server_url") return jsc_value_new_string(js, target.c_str());
  if (!args || !jsc_value_is_object(args)) return nullptr;
  const std::string path = string_property(args, "path");
  if (name == "read_text_file") {
    gchar* contents = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &size, nullptr)) return nullptr;
    // The bytes take over the buffer without a copy, so g_bytes_unref frees it and no g_free is
    // needed.
    GBytes* bytes = g_bytes_new_take(contents, size);
    JSCValue* text = jsc_value_new_string_from_bytes(js, bytes);
    g_bytes_unref(bytes);
    return text;
  }
  if (name == "write_text_file") {
    JSCValue* content = jsc_value_object_get_property(args, "content");
    GBytes* bytes = jsc_value_to_string_as_bytes(content);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const bool written = g_file_set_contents(path.c_str(), data, static_cast<gssize>(size), nullptr);
    g_bytes_unref(bytes);
    g_object_unref(content);
    // A JavaScript null means success and a C++ nullptr failure; on_message tells them apart by
    // the pointer alone.
    return written ? jsc_value_new_null(js) : nullptr;
  }
  return nullptr;
}

// The message is not even looked at: the round trip alone.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* value = jsc_value_new_number(jsc_value_get_context(message), 1);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

gboolean on_named_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* args = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr;
  JSCValue* value = answer(jsc_value_get_context(message), string_property(message, "name"), args);
  if (value) {
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, "failed");
  }
  if (args) g_object_unref(args);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bare = argc == 3 && std::strcmp(argv[1], "--bare") == 0;
  const bool named = argc == 3 && std::strcmp(argv[1], "--named") == 0;
  if (argc != 2 + (bare || named) || !gtk_init_check(nullptr, nullptr)) return 2;
  target = argv[argc - 1];
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", on_page, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context), "bare");
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  if (bare) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message), nullptr);
  }
  if (named) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "named", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::named", G_CALLBACK(on_named_message), nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_main();
  return 0;
}
