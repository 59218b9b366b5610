// A page's own window: the trusted editor's login in a small window of the program's, related to
// the editor's so that the login can answer its opener and close itself; every other page's
// window refused, with a word.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/browsing/popups.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// The editor: one button over the whole page that opens ?login=<address> the way ?how= says
// (window.open, or a link meant for another window that keeps its opener); ?now opens it as the
// page loads, with no click; ?frame=<address> puts a frame of that page over the lower half.
// What its login windows answer is kept in `answers`.
constexpr const char* kEditor = R"html(<!DOCTYPE html><title>éditeur</title>
<body style="margin: 0">
<button id="open" style="position: fixed; left: 0; top: 0; width: 100%; height: 50%">Se connecter</button>
<script>
  window.answers = [];
  addEventListener("message", (event) => answers.push(event.data));
  const query = new URLSearchParams(location.search);
  const login = query.get("login");
  document.getElementById("open").addEventListener("click", () => {
    if (query.get("how") !== "link") return void (window.opened = window.open(login, "connexion", "width=480,height=560"));
    const link = Object.assign(document.createElement("a"), {href: login, target: "_blank", rel: "opener"});
    document.body.append(link);
    link.click();
  });
  if (query.has("now")) setTimeout(() => { window.opened = window.open(login); }, 100);
  if (query.has("frame")) {
    const frame = Object.assign(document.createElement("iframe"), {src: query.get("frame")});
    frame.style = "position: fixed; left: 0; top: 50%; width: 100%; height: 50%; border: 0";
    document.body.append(frame);
  }
</script>)html";

// A frame of another origin that asks for a window when the user clicks in it.
constexpr const char* kFrame = R"html(<!DOCTYPE html><title>cadre</title>
<body style="margin: 0; height: 100vh; background: #ccf"><script>
  addEventListener("click", () => window.open("/login", "connexion"));
</script>)html";

// The login: it tries a command of the program's, tells its server what came of it, answers its
// opener and closes its window. With ?stay it waits for the test instead.
constexpr const char* kLogin = R"html(<!DOCTYPE html><title>Connexion au serveur</title><script>
  const told = (what) => fetch("/told/" + encodeURIComponent(what));
  const asked = window.celdor ? celdor.invoke("get_server_url") : Promise.reject("no interface");
  asked.then((url) => told("granted " + url), (error) => told("refused " + error)).finally(() => {
    if (location.search.includes("stay")) return;
    opener.postMessage("connecté depuis " + location.origin, "*");
    window.close();
  });
</script>)html";

constexpr double kOnButton = 100, kInFrame = 500;  // heights of a click in the view

class Popups : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_page("/editor", kEditor);
    server_.add_page("/login", kLogin);
    server_.add_page("/frame", kFrame);
  }

  void start(const std::string& query) {
    const std::string editor = server_.url("/editor?" + query);
    seen_ = server_.requests().size();
    url_.emplace("KELVANTO_SERVER_URL", editor);
    app_ = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app_, editor));
    run_for(300ms);  // its scripts and frame have run
  }
  std::string escaped(const std::string& text) {
    return platform::GCharPtr(g_uri_escape_string(text.c_str(), nullptr, TRUE)).get();
  }
  WebKitWebView* view() { return main_view(*app_); }
  platform::Window* popup() { return app_->window("main/popup"); }
  // Whether a page told the server something starting with `prefix` since start().
  bool told(const std::string& prefix) {
    const auto requests = server_.requests();
    return std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, requests.size())), requests.end(),
                       [&](const std::string& path) { return path.starts_with(prefix); });
  }

  LoopbackServer server_;
  std::size_t seen_ = 0;
  std::optional<ScopedEnv> url_;
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Popups, ALoginOfTheEditorOrOfAnotherOriginAnswersItsOpenerAndClosesItsWindow) {
  struct Case {
    const char* name;
    std::string login;
    const char* how;
  };
  const std::vector<Case> cases = {
      {"same origin, window.open", server_.url("/login"), "open"},
      {"another origin, window.open", server_.second_port_url("/login"), "open"},
      {"another origin, a link that keeps its opener", server_.second_port_url("/login"), "link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("how=" + std::string(c.how) + "&login=" + escaped(c.login));
    click_page_at(view(), 300, kOnButton);
    ASSERT_TRUE(run_until([&] { return told("/told/"); }));
    const std::string origin = c.login.substr(0, c.login.find("/login"));
    EXPECT_TRUE(run_until([&] { return run_script(view(), "return answers").value != "[]"; }));
    EXPECT_EQ(run_script(view(), "return answers").value, "[\"connecté depuis " + origin + "\"]");
    EXPECT_TRUE(run_until([&] { return app_->window_count() == 1; })) << "the login's window is gone";
    EXPECT_TRUE(told("/told/refused Command get_server_url not allowed by ACL"));
    EXPECT_FALSE(told("/told/granted"));
    EXPECT_EQ(app_->window("main")->notice().text(), "");
    app_.reset();
  }
}

TEST_F(Popups, TheLoginWindowIsShownBesideItsOpenerOneAtATimeAndGoesWithIt) {
  start("login=" + escaped(server_.url("/login?stay")));
  click_page_at(view(), 300, kOnButton);
  ASSERT_TRUE(run_until([&] { return popup() && gtk_widget_get_visible(GTK_WIDGET(popup()->gtk_window())); }));
  platform::Window* first = popup();
  EXPECT_EQ(gtk_window_get_transient_for(first->gtk_window()), app_->window("main")->gtk_window());
  EXPECT_TRUE(
      run_until([&] { return std::string(gtk_window_get_title(first->gtk_window())) == "Connexion au serveur"; }));
  EXPECT_TRUE(run_until([&] {  // the width the page asked for
    int width = 0, height = 0;
    gtk_window_get_size(first->gtk_window(), &width, &height);
    return width == 480;
  }));

  // A second click: still one window, the same.
  ASSERT_TRUE(run_until([&] { return told("/told/refused"); }));
  click_page_at(view(), 300, kOnButton);
  run_for(500ms);
  EXPECT_EQ(app_->window_count(), 2u);
  EXPECT_EQ(popup(), first);

  // The opener's window closes: the login's goes with it.
  gtk_widget_destroy(GTK_WIDGET(app_->window("main")->gtk_window()));
  EXPECT_TRUE(run_until([&] { return app_->window_count() == 0; }));
}

TEST_F(Popups, AWindowNobodyAskedForOrThatAnotherPageAsksForIsRefusedAndTheWindowSaysSo) {
  struct Case {
    const char* name;
    std::string query;
    double click_at;  // 0: no click
  };
  const std::vector<Case> cases = {
      {"the editor, with no click", "now&login=" + escaped(server_.url("/login")), 0},
      {"a frame of another origin the user clicked",
       "login=" + escaped(server_.url("/login")) + "&frame=" + escaped(server_.second_port_url("/frame")), kInFrame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.query);
    if (c.click_at > 0) click_page_at(view(), 300, c.click_at);
    EXPECT_TRUE(run_until([&] { return app_->window("main")->notice().text() == platform::kWindowBlocked; }));
    run_for(500ms);
    EXPECT_EQ(app_->window_count(), 1u);
    EXPECT_FALSE(told("/login"));
    EXPECT_EQ(run_script(view(), "return window.opened ?? null").value, "null");
    app_.reset();
  }
}

}  // namespace
}  // namespace celdor::test
