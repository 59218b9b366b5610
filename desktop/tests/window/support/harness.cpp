/*
 * Lets a test run the real application inside its own process: it serves pages over loopback HTTP
 * or packs them as compressed assets, builds the application around them, feeds it clicks and
 * keys, and runs scripts in its pages. All of this shares GLib's default main context on one
 * thread, so the server answers, pages load and script results arrive only while that context is
 * being turned. run_until is the one place that turns it, and the other waits are built on it. A
 * test therefore prepares its server or context first, builds the application, waits for a page,
 * and then alternates an action with a wait for its effect.
 */
#include "support/harness.hpp"

#include <brotli/encode.h>
#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "lib/app_state.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/settings/user_config.hpp"
#include "lib/startup/app_context.hpp"
#include "lib/startup/services.hpp"
#include "platform/assembly/builder.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::test {

// The number is cut from a line such as "VmRSS:   5120 kB": substr(6) drops the label, and stol
// skips the blanks and stops at the unit, giving 5120. Without such a line the result is -1.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// Yields a quoted and escaped JSON string, which can be pasted into a script as a literal; he said
// "x" becomes "he said \"x\"". The text must be valid UTF-8, or dump() throws.
std::string js(const std::string& text) { return nlohmann::json(text).dump(); }

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout and without handling any event. The deadline is looked at only between turns of the
// loop, so a handler that blocks or runs a nested loop can overrun it.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The turn does not block, since a blocking one could sleep past the deadline when no event
    // comes. The 1 ms pause keeps an idle wait from using a whole core while still polling
    // conditions that no event announces.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// Waits while still handling events, which a plain sleep would not do. The extra second keeps
// run_until's own deadline behind the one tested here, so the wait ends through its condition.
void run_for(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  run_until([&] { return std::chrono::steady_clock::now() > deadline; }, duration + 1s);
}

namespace {

// Listens on `wanted` (0: a new random port) of 127.0.0.1 and ::1 (so that "localhost" finds it
// first time whichever address it tries first), and returns the port.
unsigned listen_on_port(SoupServer* server, unsigned wanted = 0) {
  // The server lists the addresses of all its listeners together, so the ports known beforehand
  // are noted to recognise the new one. With 40001 already open and 40001 and 40002 listed
  // afterwards, 40002 is returned. The first call starts from an empty set.
  std::set<unsigned> before;
  GSList* uris = soup_server_get_uris(server);
  for (GSList* uri = uris; uri; uri = uri->next) before.insert(g_uri_get_port(static_cast<GUri*>(uri->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  // Failing to listen ends the whole test process, as g_error aborts.
  GError* error = nullptr;
  if (!soup_server_listen_local(server, wanted, SoupServerListenOptions{}, &error))
    g_error("cannot listen: %s", error->message);
  unsigned port = 0;
  uris = soup_server_get_uris(server);
  for (GSList* uri = uris; uri; uri = uri->next) {
    const unsigned candidate = g_uri_get_port(static_cast<GUri*>(uri->data));
    if (!before.contains(candidate)) port = candidate;
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

// The null path makes on_request the handler for every path. It receives this object's address, so
// the object must stay where it is as long as the server runs. Both ports lead to the same handler
// and the same pages, but a browser takes them for two origins; only the first port can be chosen
// by the caller.
LoopbackServer::LoopbackServer(unsigned port) {
  server_ = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server_, nullptr, &LoopbackServer::on_request, this, nullptr);
  port_ = listen_on_port(server_, port);
  second_port_ = listen_on_port(server_);
}

// Binding to port 0 lets the system pick a free port. The socket is never told to listen and is
// closed on return, so connections to that port are refused unless something else takes it
// meanwhile. 0 means that no port could be had.
unsigned LoopbackServer::closed_port() {
  auto socket =
      platform::adopt(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr));
  auto any = platform::adopt(g_inet_socket_address_new_from_string("127.0.0.1", 0));
  if (!socket || !g_socket_bind(socket.get(), any.get(), TRUE, nullptr)) return 0;
  auto bound = platform::adopt(G_INET_SOCKET_ADDRESS(g_socket_get_local_address(socket.get(), nullptr)));
  return bound ? g_inet_socket_address_get_port(bound.get()) : 0;
}

void LoopbackServer::add_missing(const std::string& path, std::string html) { missing_[path] = std::move(html); }

void LoopbackServer::add_login_required(const std::string& path, std::string html) {
  login_required_[path] = std::move(html);
}

// Connections taken over from the server are no longer its own to close, so they are ended here
// before the server goes.
LoopbackServer::~LoopbackServer() {
  drop_connections();
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackServer::second_port_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(second_port_) + path;
}

std::string LoopbackServer::localhost_url(const std::string& path, bool second_port) const {
  return "http://localhost:" + std::to_string(second_port ? second_port_ : port_) + path;
}

void LoopbackServer::add_file(const std::string& path, std::string body, std::string content_type,
                              std::optional<std::string> attachment) {
  files_[path] = File{std::move(body), std::move(content_type), std::move(attachment)};
}

void LoopbackServer::add_unfinished_file(const std::string& path, std::string attachment) {
  unfinished_[path] = std::move(attachment);
}

void LoopbackServer::add_raw_attachment(const std::string& path, std::string disposition, std::string body) {
  raw_attachments_[path] = {std::move(disposition), std::move(body)};
}

// Ends the answers left unfinished, which a client sees as a transfer cut short. The unref gives
// back the reference received when the connection was taken over. Clearing the list makes a second
// call, such as the destructor's, do nothing.
void LoopbackServer::drop_connections() {
  for (GIOStream* connection : held_connections_) {
    g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  held_connections_.clear();
}

void LoopbackServer::add_unfinished_page(const std::string& path, std::string html_start) {
  unfinished_pages_[path] = std::move(html_start);
}

void LoopbackServer::add_page(const std::string& path, std::string html) { pages_[path] = std::move(html); }

void LoopbackServer::add_redirect(const std::string& path, std::string location) {
  redirects_[path] = std::move(location);
}

std::vector<std::string> LoopbackServer::requests() const { return requests_; }

bool LoopbackServer::received(const std::string& path) const {
  return std::find(requests_.begin(), requests_.end(), path) != requests_.end();
}

// The tables are searched in a fixed order, so a path registered in several gets the first match:
// a redirect wins over a file, and a file over a page. The path comes without its query, so
// "/a?x=1" is recorded and looked up as "/a".
void LoopbackServer::on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* self = static_cast<LoopbackServer*>(data);
  // Recorded before any answer is made, and for both ports alike: received() tells that a request
  // arrived, not that its answer was delivered.
  self->requests_.emplace_back(path);
  if (auto redirect = self->redirects_.find(path); redirect != self->redirects_.end()) {
    soup_server_message_set_redirect(message, 302, redirect->second.c_str());
    return;
  }
  if (auto unfinished = self->unfinished_.find(path); unfinished != self->unfinished_.end()) {
    // Written by hand on the connection taken from the server, which then keeps it open.
    GIOStream* connection = soup_server_message_steal_connection(message);
    // The header promises 1048576 bytes but only 1024 follow, so the client keeps waiting for the
    // other 1047552 until drop_connections() closes the connection.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"" +
        unfinished->second + "\"\r\nContent-Length: 1048576\r\n\r\n" + std::string(1024, 'x');
    g_output_stream_write_all(g_io_stream_get_output_stream(connection), head.data(), head.size(), nullptr, nullptr,
                              nullptr);
    self->held_connections_.push_back(connection);
    return;
  }
  if (auto raw = self->raw_attachments_.find(path); raw != self->raw_attachments_.end()) {
    // By hand: libsoup would not send a header's bytes as they are.
    const platform::GObjectPtr<GIOStream> connection(soup_server_message_steal_connection(message));
    const auto& [disposition, body] = raw->second;
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + disposition +
        "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    g_output_stream_write_all(g_io_stream_get_output_stream(connection.get()), head.data(), head.size(), nullptr,
                              nullptr, nullptr);
    g_io_stream_close(connection.get(), nullptr, nullptr);
    return;
  }
  if (auto page = self->unfinished_pages_.find(path); page != self->unfinished_pages_.end()) {
    GIOStream* connection = soup_server_message_steal_connection(message);
    // Here too the promised length is not reached: the browser gets the start of the page and goes
    // on waiting for the rest.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 1048576\r\n\r\n" + page->second;
    g_output_stream_write_all(g_io_stream_get_output_stream(connection), head.data(), head.size(), nullptr, nullptr,
                              nullptr);
    self->held_connections_.push_back(connection);
    return;
  }
  // The request's credentials are not looked at, so a login is asked for again whatever the user
  // enters.
  if (auto login = self->login_required_.find(path); login != self->login_required_.end()) {
    soup_server_message_set_status(message, 401, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "WWW-Authenticate",
                                 "Basic realm=\"editeur\"");
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, login->second.data(),
                                     login->second.size());
    return;
  }
  if (auto missing = self->missing_.find(path); missing != self->missing_.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, missing->second.data(),
                                     missing->second.size());
    return;
  }
  if (auto file = self->files_.find(path); file != self->files_.end()) {
    if (file->second.attachment) {
      // Made without free functions, the table only borrows the two strings and does not write to
      // them, which is why the casts are acceptable. It is released once the header has been built
      // from it.
      GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
      g_hash_table_insert(params, const_cast<char*>("filename"), const_cast<char*>(file->second.attachment->c_str()));
      soup_message_headers_set_content_disposition(soup_server_message_get_response_headers(message), "attachment",
                                                   params);
      g_hash_table_unref(params);
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, file->second.content_type.c_str(), SOUP_MEMORY_COPY,
                                     file->second.body.data(), file->second.body.size());
    return;
  }
  auto page = self->pages_.find(path);
  // A path registered nowhere gets a small page with status 200, not an error; a test that needs a
  // 404 must use add_missing(). The body is a local string, so the answer has to copy it before
  // this function returns.
  const std::string body = page != self->pages_.end() ? page->second : "<!DOCTYPE html><title>editor</title><p>editor";
  soup_server_message_set_status(message, 200, nullptr);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, body.data(), body.size());
}

platform::Context test_context(const std::map<std::string, std::string>& pages, const std::string& first_page) {
  auto context = app_context();
  if (!context) g_error("%s", context.error().c_str());
  // The compressed pages must outlive every application built from the context.
  static std::vector<std::unique_ptr<std::vector<unsigned char>>> keep_alive;
  for (const auto& [path, html] : pages) {
    auto buffer = std::make_unique<std::vector<unsigned char>>(BrotliEncoderMaxCompressedSize(html.size()) + 16);
    std::size_t size = buffer->size();
    // size goes in as the room available and comes out as the length written, so the buffer is cut
    // to it before its address is handed to the assets. Moving the unique_ptr afterwards leaves
    // the bytes where they are.
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, html.size(),
                          reinterpret_cast<const uint8_t*>(html.data()), &size, buffer->data());
    buffer->resize(size);
    context->assets.add({path, "text/html", {buffer->data(), buffer->size()}});
    keep_alive.push_back(std::move(buffer));
  }
  // Only the first configured window is redirected, and the configuration must have at least one.
  context->config.windows.front().url = first_page;
  return std::move(*context);
}

std::unique_ptr<platform::Application> build_app(platform::Context context, std::optional<std::string> startup_path,
                                                 const std::shared_ptr<std::atomic<int>>& admitted) {
  platform::Builder builder;
  add_services(builder);
  builder.manage(std::make_shared<AppState>(std::move(startup_path)));
  // The counter goes up before the command is dispatched, so a call that then fails is counted as
  // well. The lambda holds its own share of the counter, and a null one simply turns counting off.
  builder.dispatcher(
      [admitted](const platform::ServiceHost& host, platform::Invoke& call) {
        if (admitted) ++*admitted;
        return dispatch(&host, call);
      },
      commands_run_in_order());
  builder.server_grants(server_grants_enabled);
  auto app = std::move(builder).build(std::move(context));
  if (!app) g_error("cannot build the application: %s", app.error().c_str());
  return std::move(*app);
}

// The main window must exist when this is called; wait_for_page() is the one that copes with its
// absence.
WebKitWebView* main_view(platform::Application& app) { return app.window("main")->web_view(); }

bool wait_for_page(platform::Application& app, const std::string& prefix) {
  return run_until([&] {
    auto* window = app.window("main");
    if (!window) return false;
    const char* uri = webkit_web_view_get_uri(window->web_view());
    return uri && std::string(uri).starts_with(prefix) && !webkit_web_view_is_loading(window->web_view());
  });
}

std::string start_page_destination(platform::Application& app) { return start_page_destination(main_view(app)); }

// Finds where the start page leads, whether or not that address can be reached. A failure shows
// either through the load-failed signal or, if it happened before the handler was connected,
// through the connection page's address. On a time-out the view's current address is returned, or
// an empty string if it has none.
std::string start_page_destination(WebKitWebView* view) {
  std::string failed;
  const gulong handler =
      g_signal_connect(view, "load-failed",
                       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer out) -> gboolean {
                         *static_cast<std::string*>(out) = uri;
                         // FALSE lets the other handlers of the signal run, so watching the
                         // failure does not change how the application reacts to it.
                         return FALSE;
                       }),
                       &failed);
  // A load that failed for the network is replaced by the connection page, which names it.
  constexpr std::string_view kConnectionPage = "celdor://localhost/connection.html?";
  const auto failed_address = [kConnectionPage](const char* uri) -> std::string {
    if (!uri || !std::string_view(uri).starts_with(kConnectionPage)) return "";
    platform::GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
    GHashTable* query = parsed && g_uri_get_query(parsed.get())
                            ? g_uri_parse_params(g_uri_get_query(parsed.get()), -1, "&", G_URI_PARAMS_NONE, nullptr)
                            : nullptr;
    // The value belongs to the table, so it is copied into a string before the table is released.
    std::string address = query && g_hash_table_lookup(query, "address")
                              ? static_cast<const char*>(g_hash_table_lookup(query, "address"))
                              : "";
    if (query) g_hash_table_unref(query);
    return address;
  };
  run_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    if (failed.empty()) failed = failed_address(uri);
    // Addresses under celdor: are the application's own pages and do not count as a destination;
    // the wait goes on past them until a failure is known or another page has finished loading.
    return !failed.empty() || (uri && !std::string(uri).starts_with("celdor:") && !webkit_web_view_is_loading(view));
  });
  // The handler writes into a local string, so it must be gone before this function returns.
  g_signal_handler_disconnect(view, handler);
  if (!failed.empty()) return failed;
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

void click_page(WebKitWebView* view) {
  click_page_at(view, gtk_widget_get_allocated_width(GTK_WIDGET(view)) / 2.0,
                gtk_widget_get_allocated_height(GTK_WIDGET(view)) / 2.0);
}

// Coordinates are relative to the view, whose window must already be realized. The events go
// straight to GTK and not through the X server, so the real pointer does not move.
void click_page_at(WebKitWebView* view, double x, double y, guint button) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // Freeing the event also drops a reference to its window, so the event needs one of its own;
    // without it the view's window would lose one with each event.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = origin_x + event->button.x;
    event->button.y_root = origin_y + event->button.y;
    event->button.button = button;
    // GDK reports the state from just before the event, so a release still shows a button as held.
    if (type == GDK_BUTTON_RELEASE) event->button.state = button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON1_MASK;
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  // The web view passes input to the page's process, which handles it later; this gives it a
  // moment, but a test should still wait for the effect it expects.
  run_for(50ms);
}

// The event goes to the top-level window and GTK hands it to whichever widget has the focus. The
// widget given here only selects the window, so passing the web view while the find bar's field
// has the focus types into the field.
void press_key(GtkWidget* widget, guint keyval, GdkModifierType state) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  GdkDisplay* display = gdk_window_get_display(window);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Some handlers look at the physical key and not only at its symbol, so the first key that
  // produces the symbol in the current keymap is used. If there is none, keycode and group are 0.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
  run_for(50ms);
}

// The text is the body of an async function: it needs a return to yield a value, and a returned
// promise is awaited. The value comes back as JSON, so a string keeps its quotes. A script that
// throws gives ok = false with the error's message.
ScriptResult run_script(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout) {
  struct Outcome {
    bool done = false;
    ScriptResult result;
  };
  // Shared with the callback, which may still come after a time-out.
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        // Takes back the share that was put on the heap for this call, so it is released when the
        // callback ends, even if run_script has long since returned.
        const auto held = platform::take_callback_data<std::shared_ptr<Outcome>>(data);
        Outcome* out = held->get();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          // undefined has no JSON form, so it is spelled out here.
          out->result = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(value);
        } else {
          out->result = {false, error ? error->message : "unknown error"};
          g_clear_error(&error);
        }
        out->done = true;
      },
      platform::callback_data(std::make_unique<std::shared_ptr<Outcome>>(outcome)));
  if (!run_until([&] { return outcome->done; }, timeout)) return {false, "timed out"};
  return outcome->result;
}

// Both command and args are pasted in as JavaScript source, so a command name must come already
// quoted, for example from js(). A call resolved with 3 returns as {"ok":true,"value":3} and gives
// {true, "3"}; one rejected with "no" gives false and "no" with its quotes.
ScriptResult invoke(WebKitWebView* view, const std::string& command, const std::string& args) {
  // Settle inside the page so a rejection's value comes back exactly, not wrapped in an exception.
  const std::string body = "try { return {ok: true, value: await window.celdor.invoke(" + command + ", " + args +
                           ")}; } catch (e) { return {ok: false, value: e}; }";
  ScriptResult raw = run_script(view, body);
  // The script itself did not finish, for instance on a time-out, so the message is plain text and
  // not a JSON value from the command.
  if (!raw.ok) return raw;
  const auto parsed = nlohmann::json::parse(raw.value);
  // JSON leaves out a property whose value is undefined, so a missing "value" means that the
  // command yielded undefined.
  return {parsed.at("ok").get<bool>(), parsed.contains("value") ? parsed.at("value").dump() : "undefined"};
}

}  // namespace celdor::test
