// A window holds many documents: every decision about a page is made for the document that asks,
// and a user's click belongs to the document it reached. Here a frame of another origin inside the
// trusted editor tries what only the editor may do, and the editor does the same things itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/browsing/top_navigation.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/downloads/downloads.hpp"
#include "support/choosers.hpp"
#include "support/default_handler.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// What a document does, by name: the same script in the editor and in its frame. Each outcome a
// script can see is told to the document's own server as /told/<outcome>.
std::string actions(unsigned closed_port) {
  return R"(
  const tell = (outcome) => fetch("/told/" + encodeURIComponent(outcome));
  const link = (href) => { const a = document.createElement("a"); a.href = href; document.body.append(a); return a; };
  const act = (kind) => {
    if (kind === "clipboard")
      navigator.clipboard.readText().then((text) => tell("read " + text), (e) => tell("refused " + e.name));
    if (kind === "mailto") link("mailto:someone@example.org?attach=/etc/passwd").click();
    if (kind === "tel") link("tel:+33123456789").click();
    if (kind === "mailto-five") for (let i = 0; i < 5; i++) link("mailto:five@example.org").click();
    if (kind === "blob") {
      const a = link(URL.createObjectURL(new Blob(["octets de la page"], {type: "text/markdown"})));
      a.download = "notes.md";
      a.click();
    }
    if (kind === "print") print();
    if (kind === "top") top.location = "http://127.0.0.1:)" +
         std::to_string(closed_port) + R"(/le-serveur-a-déménagé/cliquez-Réessayer";
    if (kind === "leave") location = "/moved";
  };)";
}

// The frame's page: ?click=<kind> acts when the user clicks in it, ?retry=<kind> every 400 ms
// whatever the user does, ?now=<kind> once, at once. A link to the documentation fills its top.
std::string frame_page(unsigned closed_port) {
  return R"(<!DOCTYPE html><title>cadre</title><body style="margin: 0; height: 100vh; background: #ccf">
<a id="doc" href="https://example.org/doc" style="font: 40px sans-serif">la documentation</a><script>)" +
         actions(closed_port) + R"(
  const query = new URLSearchParams(location.search);
  if (query.has("click")) addEventListener("click", () => act(query.get("click")));
  if (query.has("retry")) setInterval(() => act(query.get("retry")), 400);
  if (query.has("now")) setTimeout(() => act(query.get("now")), 100);
</script>)";
}

// The editor: its own area above (a click there does ?act=<kind>, or nothing), a link of its own,
// and a frame of another origin below (?frame=<address>). ?now=<kind> acts once, with no click.
std::string editor_page(unsigned closed_port) {
  return R"(<!DOCTYPE html><title>éditeur</title>
<style>body { margin: 0 } #area { height: 300px; background: #eee }
  iframe { position: absolute; top: 300px; left: 0; width: 600px; height: 300px; border: 0 }</style>
<div id="area"><a id="doc" href="https://example.org/doc" style="font: 40px sans-serif">la documentation</a></div>
<script>)" +
         actions(closed_port) +
         R"(
  const query = new URLSearchParams(location.search);
  document.getElementById("area").addEventListener("click", (e) => { if (e.target.id !== "doc") act(query.get("act")); });
  if (query.has("frame")) {
    const frame = document.createElement("iframe");
    frame.src = query.get("frame");
    document.body.append(frame);
  }
  if (query.has("now")) setTimeout(() => act(query.get("now")), 100);
</script>)";
}

constexpr double kInEditor = 150, kInFrame = 450;  // heights of a click in the view

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    closed_port_ = LoopbackServer::closed_port();
    server_.add_page("/editor", editor_page(closed_port_));
    server_.add_page("/frame", frame_page(closed_port_));
    server_.add_page("/moved", "<!DOCTYPE html><title>ailleurs</title>");
    handler_.take_launches();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "copié ailleurs", -1);
  }

  // The program, sent by its start page to the editor at `query`, with the frame's page loaded.
  void start(const std::string& query, const std::string& frame_query = "") {
    const std::string editor = server_.url("/editor?" + query);
    url_.emplace(
        "KELVANTO_SERVER_URL",
        frame_query.empty() ? editor : editor + "&frame=" + escaped(server_.second_port_url("/frame?" + frame_query)));
    app_ = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app_, editor));
    if (!frame_query.empty()) {
      ASSERT_TRUE(run_until([&] { return server_.received("/frame"); }));
    }
    run_for(300ms);  // the frame's page has loaded and run
  }
  WebKitWebView* view() { return main_view(*app_); }
  std::string notice() { return app_->window("main")->notice().text(); }
  static std::string escaped(const std::string& text) {
    return platform::GCharPtr(g_uri_escape_string(text.c_str(), nullptr, TRUE)).get();
  }

  // The launches of the desktop's default application over `wait`.
  std::vector<std::string> launches_over(std::chrono::milliseconds wait) {
    std::vector<std::string> all;
    const auto end = std::chrono::steady_clock::now() + wait;
    run_until([&] {
      for (auto& launch : handler_.take_launches()) all.push_back(std::move(launch));
      return std::chrono::steady_clock::now() >= end;
    });
    return all;
  }
  // Whether the window still shows the editor.
  bool editor_stays() { return std::string(webkit_web_view_get_uri(view())).starts_with(server_.url("/editor?")); }

  DefaultHandler& handler_ = DefaultHandler::installed();
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  LoopbackServer server_;
  unsigned closed_port_ = 0;
  std::optional<ScopedEnv> url_;
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Frames, AFrameOfAnotherOriginGetsNothingOfTheEditorsRights) {
  struct Case {
    const char* name;
    std::string frame;  // the frame's query
    double click_at;    // where the user clicks once: in the frame, or in the editor's own area
  };
  // clang-format off
  const Case cases[] = {
      {"clipboard read after a click in the frame",   "click=clipboard",   kInFrame},
      {"mail link after a click in the frame",        "click=mailto",      kInFrame},
      {"telephone link after a click in the frame",   "click=tel",         kInFrame},
      {"five mail links after one click in it",       "click=mailto-five", kInFrame},
      {"blob download after a click on the editor",   "retry=blob",        kInEditor},
      {"print after a click on the editor",           "retry=print",       kInEditor},
      {"clipboard read after a click on the editor",  "retry=clipboard",   kInEditor},
      {"mail link after a click on the editor",       "retry=mailto",      kInEditor},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("act=none", c.frame);
    PrintDialogCanceller print_dialogs;
    click_page_at(view(), 300, c.click_at);
    EXPECT_TRUE(launches_over(1500ms).empty());
    EXPECT_TRUE(shown_choosers().empty());
    EXPECT_EQ(print_dialogs.cancelled(), 0);
    EXPECT_FALSE(server_.received("/told/read copié ailleurs"));
    // Not its title: after a frame's five links to the mail program were refused, the engine no
    // longer answers a script the program runs in the page (the same without this program).
    EXPECT_TRUE(editor_stays());
    app_.reset();
  }
}

TEST_F(Frames, AFrameCannotSendTheEditorAwayByItself) {
  start("act=none", "now=top");
  ASSERT_TRUE(run_until([&] { return notice() == platform::kNavigationBlocked; }, 5s)) << notice();
  run_for(500ms);
  EXPECT_TRUE(editor_stays());
  EXPECT_EQ(run_script(view(), "return document.title;").value, "\"éditeur\"");
  EXPECT_EQ(notice(), platform::kNavigationBlocked);  // and no connection page showed the frame's address
}

TEST_F(Frames, TheContextMenuOnAFramesLinkOffersNothingOfTheEditors) {
  const auto program_items = [&](double y) {
    std::vector<std::string> names;
    const gulong handler = g_signal_connect(
        view(), "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
          auto* names = static_cast<std::vector<std::string>*>(data);
          for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
            GAction* action = webkit_context_menu_item_get_gaction(WEBKIT_CONTEXT_MENU_ITEM(it->data));
            const std::string name = action ? g_action_get_name(action) : "";
            if (name == "open-in-browser" || name == "save") names->push_back(name);  // the program's own items
          }
          names->emplace_back("shown");
          return TRUE;  // after the program's own handler: nothing is shown
        }),
        &names);
    click_page_at(view(), 20, y, 3);
    run_until([&] { return !names.empty(); }, 5s);
    g_signal_handler_disconnect(view(), handler);
    std::ranges::sort(names);
    return names;
  };
  start("act=none", "click=none");
  EXPECT_EQ(program_items(20), (std::vector<std::string>{"open-in-browser", "save", "shown"}));
  EXPECT_EQ(program_items(320), (std::vector<std::string>{"shown"}));
}

TEST_F(Frames, TheEditorItselfKeepsItsRights) {
  {
    start("act=clipboard");
    click_page_at(view(), 300, kInEditor);
    EXPECT_TRUE(run_until([&] { return server_.received("/told/read copié ailleurs"); }));
  }
  for (const std::string kind : {"mailto", "mailto-five"}) {
    SCOPED_TRACE(kind);
    start("act=" + kind, "click=none");
    click_page_at(view(), 300, kInEditor);
    EXPECT_EQ(launches_over(1500ms).size(), 1u);  // one click, one launch
  }
  {
    start("act=blob", "click=none");
    click_page_at(view(), 300, kInEditor);
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    platform::GCharPtr name(gtk_file_chooser_get_current_name(chooser));
    EXPECT_STREQ(name.get(), "notes.md");
    respond(chooser, GTK_RESPONSE_CANCEL);
    run_for(300ms);
  }
  {
    start("act=print", "click=none");
    PrintDialogCanceller print_dialogs;
    click_page_at(view(), 300, kInEditor);
    EXPECT_TRUE(run_until([&] { return print_dialogs.cancelled() == 1; }));
  }
  {
    start("now=leave", "click=none");  // with no click: the page itself may go where it likes
    EXPECT_TRUE(wait_for_page(*app_, server_.url("/moved")));
  }
}

}  // namespace
}  // namespace celdor::test
