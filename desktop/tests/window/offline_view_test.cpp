// While the editor cannot be reached, the connection page shows the document the program was
// started with, read-only and inert, and the editor still receives it whole when it comes back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/window/window.hpp"
#include "support/harness.hpp"
#include "support/session_bus.hpp"

namespace celdor::test {
namespace {

using json = nlohmann::json;

constexpr const char* kConnectionPage = "celdor://localhost/connection.html";

// What the page shows of the document: its facts, its text and how many of which elements.
constexpr const char* kShownScript = R"(
  const content = document.getElementById('document-content');
  const count = (selector) => content.querySelectorAll(selector).length;
  const text = (id) => document.getElementById(id).textContent;
  return {
    name: text('document-name'), folder: text('document-folder'), size: text('document-size'),
    modified: text('document-modified'), kind: content.className, text: content.textContent,
    cut: document.getElementById('document-cut').hidden ? '' : text('document-cut'),
    more: !document.getElementById('document-more').hidden,
    parts: Number(document.getElementById('document').dataset.shownParts || 0),
    h1: count('h1'), th: count('th'), td: count('td'), tr: count('tr'), li: count('li'), pre: count('pre'),
    fetching: count('script, iframe, img, link, style, object, embed, a, svg, video, audio, source, form, input'),
    attributes: [...content.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name))
                  .filter((name) => !['class', 'title', 'scope', 'start'].includes(name)),
    pwned: window.pwned ?? null, title: document.title,
  };)";

// Each test works on one application, the document it starts with and the address of a server that
// does not answer. Members are destroyed in reverse order, so the application goes first, while
// its environment and the folder of its document are still there.
class OfflineView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server stays unreachable until a test starts one on this port. Zero means no port was
    // found, and the fatal check then ends the test before its body runs.
    port_ = LoopbackServer::closed_port();
    ASSERT_NE(port_, 0u);
    address_ = "http://127.0.0.1:" + std::to_string(port_) + "/editeur";
  }

  // The window started with `name` (written with `bytes`) while its server is away.
  void start_with(const std::string& name, const std::string& bytes) {
    // The file is written first because its path is given when the application is built. This call
    // returns once the view is on the connection page, which can be before the document is shown;
    // document_shown() waits for that.
    docs_.write(name, bytes);
    app_ = build_app(test_context({}, "index.html"), docs_.file(name));
    ASSERT_TRUE(app_);
    ASSERT_TRUE(run_until([&] { return shown().starts_with(kConnectionPage); }, 10s)) << shown();
  }
  WebKitWebView* view() { return main_view(*app_); }
  std::string shown() {
    // The view has no address before its first load, and a std::string cannot be made from a null
    // pointer. The empty string matches no prefix, so callers keep waiting.
    const char* uri = webkit_web_view_get_uri(view());
    return uri ? uri : "";
  }
  // Once the page says the document is shown, with `parts` parts of it, read to the end of each as
  // the user would: the page adds a part's slices as reading comes near them.
  json document_shown(int parts = 1) {
    json found;
    run_until(
        [&] {
          // One script both scrolls and reads, so what a scroll makes the page add may only be
          // seen by a later round.
          const auto result =
              run_script(view(), std::string("window.scrollTo(0, document.body.scrollHeight);") + kShownScript, 2s);
          // A failed script gives null, and an unparsable answer a discarded value instead of an
          // exception. Neither is an object, which is checked before the lookup because indexing a
          // null value would turn it into one.
          found = result.ok ? json::parse(result.value, nullptr, false) : json();
          return found.is_object() && found["parts"] == parts;
        },
        20s);
    // After a timeout this is the last reading as it stands, so callers check that it is an object
    // before using its fields.
    return found;
  }

  TempDir home_dir_;
  ScopedEnv home_{"HOME", home_dir_.path()};
  TempDir docs_;
  unsigned port_ = 0;
  std::string address_;
  std::optional<ScopedEnv> server_url_;
  std::unique_ptr<platform::Application> app_;

  // Called before the application is built, so that it starts with this address. It stays out of
  // SetUp(), which lets a test name a server of its own instead.
  void use_server() { server_url_.emplace("KELVANTO_SERVER_URL", address_); }
};

TEST_F(OfflineView, ShowsEachKindOfDocumentReadOnlyAndInert) {
  use_server();
  // Whatever the document names is asked of this server: nothing may reach it.
  LoopbackServer watched;
  const auto at = [&](const char* path) { return watched.url(path); };
  // Counts left out are zero and checked as such: hostile.md gives only h1, so a single table cell
  // or list item in its output would fail the case.
  struct Case {
    std::string name, bytes;
    std::vector<std::string> texts;  // in what the page shows
    int h1 = 0, th = 0, td = 0, tr = 0, li = 0;
  };
  // The Markdown table gives 3 rows: one with 2 th, then 2 rows of 2 td, so 4. The CSV also gives
  // 3 rows although its text has 4 line breaks, because the one inside quotes belongs to a cell.
  const std::vector<Case> cases = {
      {"tableau.table.md",
       "# Relevé\n\n| Nom | Âge |\n|:---|---:|\n| Ana | 31 |\n| Bo | 4 |\n",
       {"Relevé", "Ana", "31"},
       1,
       2,
       4,
       3,
       0},
      {"hostile.md",
       "# Piège\n\n<script>window.top.pwned = 'script'; document.title = 'pwned'</script>\n\n"
       "<iframe src=\"" +
           at("/frame") +
           "\"></iframe>\n\n"
           "<img src=\"" +
           at("/raw.png") +
           "\" onerror=\"window.top.pwned = 'onerror'\">\n\n"
           "<link rel=\"stylesheet\" href=\"" +
           at("/style.css") +
           "\">\n\n"
           "<style>@import url(" +
           at("/import.css") +
           ");</style>\n\n"
           "![une image](" +
           at("/image.png") + ") et [un lien](javascript:window.top.pwned='link') et <" + at("/auto") +
           ">\n\n"
           "<a href=\"" +
           at("/a") + "\" onclick=\"window.top.pwned = 'a'\">a</a>\n",
       {"Piège", "<script>", "<iframe", "une image", "un lien"},
       1},
      {"crlf.md", "# Un\r\n\r\nligne un\r\nligne deux\r\n\r\n- a\r\n- b\r\n", {"Un", "ligne un"}, 1, 0, 0, 0, 2},
      {"abimé.txt", "avant \xFF\xFE apr\xC3\xA8s\n<b>pas gras</b>\n", {"avant \uFFFD\uFFFD après", "<b>pas gras</b>"}},
      {"données.csv",
       "nom,remarque\r\n\"Dupont, Jean\",\"ligne 1\nligne 2\"\r\n\"Guillemet \"\"x\"\"\",ok\r\n",
       {"Dupont, Jean", "ligne 1", "ligne 2", "Guillemet \"x\""},
       0,
       2,
       4,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_with(c.name, c.bytes);
    const json seen = document_shown();
    ASSERT_TRUE(seen.is_object()) << shown();
    EXPECT_EQ(seen["name"], c.name);
    EXPECT_EQ(seen["folder"], docs_.path());
    // The size is that of the file, not of the text shown. abimé.txt has 32 bytes, so "32 octets",
    // although its two invalid bytes are shown as U+FFFD, which takes 3 bytes each in UTF-8.
    EXPECT_EQ(seen["size"], std::to_string(c.bytes.size()) + " octets");
    EXPECT_FALSE(seen["modified"].get<std::string>().empty());
    for (const auto& text : c.texts) EXPECT_NE(seen["text"].get<std::string>().find(text), std::string::npos) << text;
    EXPECT_EQ(seen["text"].get<std::string>().find('\r'), std::string::npos);
    EXPECT_EQ(seen["h1"], c.h1);
    EXPECT_EQ(seen["th"], c.th);
    EXPECT_EQ(seen["td"], c.td);
    EXPECT_EQ(seen["tr"], c.tr);
    EXPECT_EQ(seen["li"], c.li);
    EXPECT_EQ(seen["fetching"], 0);
    // The script has already dropped class, title, scope and start, so any other attribute, such
    // as href, src or onclick, would be listed here by name.
    EXPECT_EQ(seen["attributes"], json::array());
    EXPECT_EQ(seen["cut"], "");
    EXPECT_FALSE(seen["more"]);
    // The user clicks every link and image the document has.
    ASSERT_TRUE(run_script(view(),
                           "for (const e of document.querySelectorAll('#document-content span')) e.click();"
                           "return true;")
                    .ok);
    // A navigation set off by the clicks needs the main loop to turn before it shows; reading the
    // page at once could miss it.
    run_for(300ms);
    const json after = json::parse(run_script(view(), kShownScript).value, nullptr, false);
    EXPECT_EQ(after["pwned"], nullptr);
    EXPECT_EQ(after["title"], "Kelvanto Celdor");
    EXPECT_TRUE(shown().starts_with(kConnectionPage)) << shown();
    // Ends this application before the next case; the assignment in start_with() would otherwise
    // build the new one while the old is still alive.
    app_.reset();
  }
  // Checked after the loop, so it covers the rendering and the clicks of all cases. The message is
  // evaluated only on failure, when the list has a first request to name.
  EXPECT_TRUE(watched.requests().empty()) << watched.requests().front();
}

TEST_F(OfflineView, ABigDocumentShowsItsBeginningThenTheRestOnDemandWhileTheWindowAnswers) {
  use_server();
  std::string text;
  // Adds paragraphs until the text reaches 20 MiB, that is 20 << 20 = 20,971,520 bytes.
  for (int i = 0; text.size() < (std::size_t{20} << 20); ++i)
    text += "Paragraphe " + std::to_string(i) + " : du texte pour remplir la ligne.\n\n";
  docs_.write("grand.md", text);
  // Built here rather than by start_with(), which would wait for the connection page and leave
  // that time out of the measure.
  app_ = build_app(test_context({}, "index.html"), docs_.file("grand.md"));
  ASSERT_TRUE(app_);

  // The main loop keeps turning while the document is read, rendered and laid out.
  struct Turns {
    gint64 last = g_get_monotonic_time();
    gint64 longest = 0;
  } turns;
  // This 5 ms timer records the longest gap between two of its calls, in microseconds. If the loop
  // is held for 200 ms, the next call finds a gap of at least 200,000.
  const guint ticker = g_timeout_add(
      5,
      +[](gpointer data) -> gboolean {
        auto* turns = static_cast<Turns*>(data);
        const gint64 now = g_get_monotonic_time();
        turns->longest = std::max(turns->longest, now - turns->last);
        turns->last = now;
        return G_SOURCE_CONTINUE;
      },
      &turns);
  // First what fills the screen, at once; the rest of the part as the user reads on.
  std::string on_screen;
  ASSERT_TRUE(run_until(
      [&] {
        // Reads without scrolling, unlike document_shown(), so this is what the page put up by
        // itself; it is later required to be shorter than the whole first part.
        const auto shown = run_script(view(),
                                      "return document.getElementById('document').dataset.shown === 'true'"
                                      " ? document.getElementById('document-content').textContent : '';",
                                      2s);
        on_screen = shown.ok ? json::parse(shown.value).get<std::string>() : "";
        return !on_screen.empty();
      },
      20s));
  const json first = document_shown();
  g_source_remove(ticker);
  ASSERT_TRUE(first.is_object());
  EXPECT_LT(on_screen.size(), first["text"].get<std::string>().size());
  // A bound for liveness only: how long the loop stalls is the bench's to measure.
  EXPECT_LT(turns.longest, 1'000'000) << "the window stopped answering for " << turns.longest << " µs";
  EXPECT_NE(first["cut"].get<std::string>().find("Seul le début du document est affiché"), std::string::npos)
      << first["cut"];
  EXPECT_TRUE(first["more"]);
  const std::string shown_first = first["text"];
  EXPECT_NE(shown_first.find("Paragraphe 0 :"), std::string::npos);
  EXPECT_LT(shown_first.size(), text.size() / 2);

  ASSERT_TRUE(run_script(view(), "document.getElementById('document-more').click(); return true;").ok);
  const json second = document_shown(2);
  ASSERT_TRUE(second.is_object());
  EXPECT_GT(second["text"].get<std::string>().size(), shown_first.size());
}

TEST_F(OfflineView, TheEditorReachedAfterwardsReceivesTheStartupDocumentUnchanged) {
  use_server();
  const std::string bytes = "# D\xC3\xA9part\r\n\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n";
  start_with("départ.md", bytes);
  ASSERT_TRUE(document_shown().is_object());

  // The server takes the very port that was closed at the start, so the address the application
  // already has begins to answer. The test asks for no reload and waits for the page to change by
  // itself.
  LoopbackServer server(port_);
  server.add_page("/editeur", "<!DOCTYPE html><title>editeur</title>");
  ASSERT_TRUE(wait_for_page(*app_, address_)) << shown();
  const auto first = invoke(view(), "'open_from_arg'");
  ASSERT_TRUE(first.ok) << first.value;
  EXPECT_EQ(json::parse(first.value), (json{{"content", bytes}, {"path", docs_.file("départ.md")}}));
  // The document is handed over once, so a second call gives null. Having been viewed on the
  // connection page did not count as that one time.
  EXPECT_EQ(invoke(view(), "'open_from_arg'").value, "null");
}

TEST_F(OfflineView, WithoutAStartupDocumentThePageShowsNoneAndOtherPagesCannotAskForIt) {
  use_server();
  app_ = build_app(test_context({}, "index.html"));
  ASSERT_TRUE(run_until([&] { return shown().starts_with(kConnectionPage); }, 10s)) << shown();
  run_for(500ms);
  EXPECT_EQ(run_script(view(), "return document.getElementById('document').hidden;").value, "true");
  // Here the connection page itself asks, and null means there is no document; a page of the
  // server gets an error instead, as the last test shows.
  EXPECT_EQ(invoke(view(), "'view_startup_document'", "{part: 0}").value, "null");
}

TEST_F(OfflineView, ADocumentGoneSinceTheStartIsSaidToBeUnreadable) {
  use_server();
  app_ = build_app(test_context({}, "index.html"), docs_.file("parti.md"));
  ASSERT_TRUE(run_until([&] { return shown().starts_with(kConnectionPage); }, 10s)) << shown();
  std::string status;
  run_until(
      [&] {
        const auto result = run_script(view(), "return document.getElementById('document-status').textContent;", 2s);
        status = result.ok ? json::parse(result.value).get<std::string>() : "";
        return status.starts_with("Le document ne peut pas");
      },
      10s);
  EXPECT_EQ(status, "Le document ne peut pas être affiché : Lecture impossible de " + docs_.file("parti.md") +
                        " : No such file or directory (os error 2)");
  EXPECT_EQ(run_script(view(), "return document.getElementById('document-facts').hidden;").value, "true");
}

TEST_F(OfflineView, ShowInFolderAsksTheFileManagerForTheDocument) {
  use_server();
  PrivateSessionBus bus;
  FakeFileManager file_manager(bus.address());
  start_with("notes.md", "# Notes\n");
  ASSERT_TRUE(document_shown().is_object());
  ASSERT_TRUE(run_script(view(), "document.getElementById('reveal').click(); return true;").ok);
  ASSERT_TRUE(run_until([&] { return !file_manager.shown().empty(); }, 10s));
  EXPECT_EQ(file_manager.shown(), (std::vector<std::string>{"file://" + docs_.file("notes.md")}));
}

TEST_F(OfflineView, TheServersPagesCannotViewOrRevealTheStartupDocument) {
  LoopbackServer server;
  server.add_page("/editeur", "<!DOCTYPE html><title>editeur</title>");
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  docs_.write("secret.md", "secret");
  app_ = build_app(test_context({}, "index.html"), docs_.file("secret.md"));
  ASSERT_TRUE(wait_for_page(*app_, server.url("/editeur")));
  for (const char* command : {"'view_startup_document'", "'reveal_startup_document'"}) {
    const auto answer = invoke(view(), command, "{part: 0}");
    EXPECT_FALSE(answer.ok) << command;
    // The word is in both the file's name and its content, so an error that repeated either would
    // be caught.
    EXPECT_EQ(answer.value.find("secret"), std::string::npos) << answer.value;
  }
  // Still the editor's, whole.
  EXPECT_EQ(json::parse(invoke(view(), "'open_from_arg'").value)["content"], "secret");
}

}  // namespace
}  // namespace celdor::test
