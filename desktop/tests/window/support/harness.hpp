// What the window tests share: a loopback HTTP server standing for the editor's server, the
// application built from a test context, waiting on the main loop, and running page scripts.
#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/assembly/application.hpp"
#include "platform/assembly/context.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace celdor::test {

using namespace std::chrono_literals;

// Kilobytes of resident memory of this process: the UI process, since the test runs the window.
long resident_kib();

// A script string literal for `text`.
std::string js(const std::string& text);

// Iterates the main loop until `done` holds or `timeout` passes; returns `done()`.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);
// Iterates the main loop for `duration`.
void run_for(std::chrono::milliseconds duration);

// An HTTP server on the loopback addresses with two random ports. Pages are served by path, the
// same on both ports; any other path gets a small "editor" page. Every request's path is recorded.
class LoopbackServer {
 public:
  // `port`: the first port, when it must be a given one (one that was closed a moment ago).
  explicit LoopbackServer(unsigned port = 0);
  ~LoopbackServer();
  // A loopback port that nothing listens on, for now.
  static unsigned closed_port();
  std::string url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
  // The same pages at other origins: the second port, and either port under the name "localhost".
  std::string second_port_url(const std::string& path) const;
  std::string localhost_url(const std::string& path, bool second_port = false) const;
  void add_page(const std::string& path, std::string html);
  // Answers `path` with a 404 and `html`.
  void add_missing(const std::string& path, std::string html);
  // Answers `path` with a 401 asking for HTTP Basic credentials, and `html` for who has none.
  void add_login_required(const std::string& path, std::string html);
  // Answers `path` with a 302 to `location`.
  void add_redirect(const std::string& path, std::string location);
  // Serves `body` at `path` as a file to save: `content_type`, and when `attachment` is given,
  // "Content-Disposition: attachment" with that file name.
  void add_file(const std::string& path, std::string body, std::string content_type,
                std::optional<std::string> attachment = std::nullopt);
  // Starts sending an attachment named `attachment` of a megabyte at `path`, sends its first
  // kilobyte and then nothing until drop_connections() closes the connection.
  void add_unfinished_file(const std::string& path, std::string attachment);
  // Serves `body` at `path` as an attachment whose Content-Disposition is `disposition`, sent as
  // these very bytes (a Latin-1 name, say), then closes the connection.
  void add_raw_attachment(const std::string& path, std::string disposition, std::string body);
  // Starts sending the page `html_start` at `path` as if more were to come, then nothing until
  // drop_connections(): a page that keeps loading.
  void add_unfinished_page(const std::string& path, std::string html_start);
  void drop_connections();
  std::vector<std::string> requests() const;
  bool received(const std::string& path) const;

 private:
  static void on_request(SoupServer*, SoupServerMessage*, const char* path, GHashTable*, gpointer self);
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  unsigned second_port_ = 0;
  std::map<std::string, std::string> pages_;
  std::map<std::string, std::string> redirects_;
  std::map<std::string, std::string> missing_;
  std::map<std::string, std::string> login_required_;
  struct File {
    std::string body, content_type;
    std::optional<std::string> attachment;
  };
  std::map<std::string, File> files_;
  std::map<std::string, std::string> unfinished_;                               // path -> attachment name
  std::map<std::string, std::pair<std::string, std::string>> raw_attachments_;  // path -> disposition, body
  std::map<std::string, std::string> unfinished_pages_;                         // path -> the page's start
  std::vector<GIOStream*> held_connections_;
  std::vector<std::string> requests_;
};

// The program's own context with extra embedded pages ("/test.html" -> html) and the first page
// of the window set to `first_page`.
platform::Context test_context(const std::map<std::string, std::string>& pages, const std::string& first_page);

// The application as the program assembles it (services, state, dispatcher), from `context`.
// `admitted` counts the calls that reached the dispatcher, when given.
std::unique_ptr<platform::Application> build_app(platform::Context context,
                                                 std::optional<std::string> startup_path = std::nullopt,
                                                 const std::shared_ptr<std::atomic<int>>& admitted = nullptr);

WebKitWebView* main_view(platform::Application& app);

// Waits until the main web view has finished loading an address starting with `prefix`.
bool wait_for_page(platform::Application& app, const std::string& prefix);

// Where the window went after the start page: the page's address once loading has settled, or,
// for an address that cannot load here (the built-in one is on the internet), the failing one.
std::string start_page_destination(platform::Application& app);
std::string start_page_destination(WebKitWebView* view);

// Clicks the middle of the web view as the user would: a press and a release handed to the
// toolkit as if they came from the display, which the program and the page both see.
void click_page(WebKitWebView* view);
// The same at (`x`, `y`) in the view, with `button` (3: the context menu's).
void click_page_at(WebKitWebView* view, double x, double y, guint button = 1);

// Presses and releases `keyval` with the modifiers of `state` in the top-level window of
// `widget`, as the user would: the toolkit delivers it to the widget that has the focus.
void press_key(GtkWidget* widget, guint keyval, GdkModifierType state = GdkModifierType(0));

struct ScriptResult {
  bool ok = false;    // resolved (true) or threw / rejected (false)
  std::string value;  // the resolved value as JSON, or the rejection as text
};

// Runs `body` as an async function in the page's main frame and waits for its settled result.
ScriptResult run_script(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout = 15s);

// Calls celdor.invoke(command, args) from the page; args is a script expression.
ScriptResult invoke(WebKitWebView* view, const std::string& command, const std::string& args = "undefined");

}  // namespace celdor::test
