/*
 * Runs the application against a loopback server and checks which pages may call its desktop
 * commands: those at the origin the start page went to, and no others. One server plays several
 * origins through a second port and the name localhost. The fixture's start() sets the server
 * address, builds the application, records each decision with its caller's address and waits for
 * the page. Tests then compare what the page was told, what was recorded and how many calls were
 * admitted. Addresses, config files and program pages must be in place before the application is
 * built.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/build_settings.hpp"
#include "platform/acl/origin.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// Compared in full with a caller's address to leave out the start page's own call; another page of
// the program would still be counted.
constexpr const char* kStartPage = "celdor://localhost/index.html";

// The window as users get it: the start page sends it to the server address, here a loopback
// server reachable at several origins.
class ServerGrants : public ::testing::Test {
 protected:
  // Starts the program with `server_url` as the server address and waits until the start page has
  // left and `expected` (by default the same address) has loaded.
  void start(const std::string& server_url, const std::optional<std::string>& expected = std::nullopt) {
    // Comes before build_app so the application starts with this address. Calling start() again
    // replaces the earlier setting.
    url_.emplace("KELVANTO_SERVER_URL", server_url);
    app_ = build_app(test_context(program_pages_, "index.html"), startup_path_, admitted_);
    // The command and the address are only views, so they are copied into strings that can be
    // checked long after the call.
    app_->set_call_observer([this](std::string_view command, const platform::Caller& caller, bool admitted) {
      decisions_.push_back({std::string(command), std::string(caller.url), admitted});
    });
    // A failed ASSERT in a helper leaves only the helper: the test itself goes on after start()
    // returns. The expected address differs from the server address when that one redirects or its
    // page leaves at once.
    ASSERT_TRUE(wait_for_page(*app_, expected.value_or(server_url)));
  }
  WebKitWebView* view() { return main_view(*app_); }

  struct Decision {
    std::string command, url;
    bool admitted;
  };
  // Every decision but the start page's own call.
  std::vector<Decision> decisions_after_start_page() const {
    std::vector<Decision> out;
    for (const auto& d : decisions_)
      if (d.url != kStartPage) out.push_back(d);
    return out;
  }

  // Stands in for the user's home, so the config file, desktop entry and file associations that
  // the tests touch are temporary ones.
  TempDir home_;
  TempDir docs_;
  ScopedEnv home_env_{"HOME", home_.path()};
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  LoopbackServer server_;
  // Optional because each test picks its address late, and some pick several in turn.
  std::optional<ScopedEnv> url_;
  // Read by start(), so a test must set it first; when empty, the program is started without a
  // file.
  std::optional<std::string> startup_path_;
  std::map<std::string, std::string> program_pages_;  // the program's own pages beyond its start page
  // Shared with the application, which counts in it the calls that got as far as a command. The
  // start page's own call makes it 1 before any other page has called.
  std::shared_ptr<std::atomic<int>> admitted_ = std::make_shared<std::atomic<int>>(0);
  std::vector<Decision> decisions_;
  // Declared last and so destroyed first, while the server, the folders and the observer's list
  // still exist.
  std::unique_ptr<platform::Application> app_;
};

// Goes through the desktop commands one by one from the trusted page, checking each effect on disk
// or in the answer, and at the end that each call was admitted under the editor's address.
TEST_F(ServerGrants, TheEditorAtTheServerAddressUsesTheDesktop) {
  docs_.write("start.table.md", "# D\xC3\xA9part\n");
  docs_.write("sub/inner.md", "x");
  startup_path_ = docs_.file("start.table.md");
  start(server_.url("/editor"));

  // The arguments of invoke are script source, hence the quotes within the quotes; js() turns a
  // C++ string into such a literal.
  auto opened = invoke(view(), "'open_from_arg'");
  ASSERT_TRUE(opened.ok) << opened.value;
  EXPECT_EQ(json::parse(opened.value),
            (json{{"content", "# D\xC3\xA9part\n"}, {"path", docs_.file("start.table.md")}}));

  const std::string saved = docs_.file("saved.md");
  // The escape is resolved by the C++ compiler, so the script holds the letter itself. It must
  // reach the file as the two UTF-8 bytes C3 A9, and a write that succeeds answers null.
  EXPECT_EQ(invoke(view(), "'write_text_file'", "{path: " + js(saved) + ", content: 'sauv\u00e9'}").value, "null");
  EXPECT_EQ(read_file(saved), "sauv\xC3\xA9");
  EXPECT_EQ(invoke(view(), "'read_text_file'", "{path: " + js(saved) + "}").value, js("sauv\xC3\xA9"));
  // Only the folder's own files are listed: sub/inner.md has the right extension but lies a level
  // down. Of start.table.md only the last extension counts.
  EXPECT_EQ(json::parse(invoke(view(), "'list_dir'", "{path: " + js(docs_.path()) + ", ext: 'md'}").value),
            json::array({"saved.md", "start.table.md"}));
  EXPECT_EQ(invoke(view(), "'dir_exists'", "{path: " + js(docs_.file("sub")) + "}").value, "true");

  const auto associated = invoke(view(), "'associate_files'");
  EXPECT_TRUE(associated.ok) << associated.value;
  // Both files belong under HOME, and not under XDG_DATA_HOME, which the fixture points at another
  // folder.
  EXPECT_TRUE(std::filesystem::exists(home_.file(".local/share/applications/kelvanto-celdor.desktop")));
  EXPECT_NE(read_file(home_.file(".config/mimeapps.list")).find("kelvanto-celdor.desktop"), std::string::npos);

  // The call cannot finish before the dialog is answered, so it is only started here, under the
  // name pick, and settle() collects its result after the answer. Cancelling is no error: the page
  // gets null.
  start_call(view(), "pick", "'pick_open_path'");
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  respond(chooser, GTK_RESPONSE_CANCEL);
  const auto picked = settle(view(), "pick");
  EXPECT_TRUE(picked.ok) << picked.value;
  EXPECT_EQ(picked.value, "null");

  // The listen call is made as the promise is constructed, before emit, so the event finds its
  // listener. The order of the commands checked below relies on this too.
  const auto heard = run_script(view(), R"(
    const heard = new Promise((resolve) => celdor.event.listen("saved", (e) => resolve(e.payload)));
    await celdor.event.emit("saved", {path: "a.md"});
    return await heard;)");
  EXPECT_EQ(heard.value, R"({"path":"a.md"})");

  std::vector<std::string> commands;
  for (const auto& decision : decisions_after_start_page()) {
    EXPECT_TRUE(decision.admitted) << decision.command;
    EXPECT_EQ(decision.url, server_.url("/editor")) << decision.command;
    commands.push_back(decision.command);
  }
  // The exact list also shows that no call was made twice and that none came from elsewhere
  // unnoticed.
  EXPECT_EQ(commands,
            (std::vector<std::string>{"open_from_arg", "write_text_file", "read_text_file", "list_dir", "dir_exists",
                                      "associate_files", "pick_open_path", "event:listen", "event:emit"}));
}

// The editor page: it frames (?frame=), goes to (?go=), is replaced by (?replace=) or follows a
// clicked link to (?click=) another address once loaded.
constexpr const char* kEditor = R"(<!DOCTYPE html><title>editor</title><body><script>
  const query = new URLSearchParams(location.search);
  const to = (key) => query.get(key);
  if (query.has("frame")) { const frame = document.createElement("iframe"); frame.src = to("frame"); document.body.append(frame); }
  if (query.has("go")) location.href = to("go");
  if (query.has("replace")) location.replace(to("replace"));
  if (query.has("click")) { const link = document.createElement("a"); link.href = to("click"); document.body.append(link); link.click(); }
</script>)";

// The commands a caller tries, each refused with its own message when the caller is not trusted.
const char* const kTried[] = {"open_from_arg",  "write_text_file", "read_text_file", "list_dir",
                              "get_server_url", "event:listen",    "app:version"};

// A page that tries the desktop as soon as it loads, then tells its own server how each call
// ended: GET /report/<name>/<outcomes, JSON>.
std::string caller_page(const std::string& name, const std::string& document) {
  // The calls are awaited one after another, so the outcomes keep the order of kTried, which must
  // list the same commands in the same order. A call that is admitted is reported as such and not
  // hidden, and the single report leaves only after the last call has ended.
  return R"(<!DOCTYPE html><title>caller</title><script>(async () => {
    const path = )" +
         js(document) + R"(;
    const calls = [["open_from_arg"], ["write_text_file", {path, content: "x"}], ["read_text_file", {path}],
                   ["list_dir", {path: "/", ext: ""}], ["get_server_url"], ["event:listen", {event: "saved", handler: 1}],
                   ["app:version"]];
    const outcomes = [];
    for (const [command, args] of calls) {
      try { await celdor.invoke(command, args); outcomes.push("admitted " + command); } catch (e) { outcomes.push(String(e)); }
    }
    await fetch("/report/)" +
         name + R"(/" + encodeURIComponent(JSON.stringify(outcomes)));
  })();</script>)";
}

// Compact JSON, without spaces, as JSON.stringify writes it, so that the report can be compared as
// plain text.
std::string refusals() {
  json out = json::array();
  for (const char* command : kTried) out.push_back("Command " + std::string(command) + " not allowed by ACL");
  return out.dump();
}

// Each case brings a calling page into the window by another route: a link, a script's navigation,
// a frame, a redirect, or the server address itself with the grants switched off. Each must get
// seven refusals and leave no file behind.
TEST_F(ServerGrants, EveryOtherCallerIsRefusedAndNothingIsDone) {
  server_.add_page("/editor.html", kEditor);
  const std::string document = docs_.file("never-written.md");
  struct Case {
    std::string name;
    std::string server_address;  // what the start page goes to
    std::string caller;          // where the calling page is
    bool switch_off = false;     // "server_grants": false in the user's config file
  };
  // Serves the calling page under its case's name and returns its address at the origin asked for.
  // With localhost set, the second port is passed along; otherwise the flag chooses between the
  // two ports of the numeric address.
  const auto caller = [&](const std::string& name, bool second_port, bool localhost) {
    const std::string path = "/caller/" + name;
    server_.add_page(path, caller_page(name, document));
    return localhost     ? server_.localhost_url(path, second_port)
           : second_port ? server_.second_port_url(path)
                         : server_.url(path);
  };
  std::vector<Case> cases;
  // The query's name selects what the editor does: other-port-link gives editor.html?click=
  // followed by the caller's address. That address goes in unescaped, which works as long as it
  // holds no & or #.
  const auto add = [&](const std::string& name, const std::string& query, bool second_port, bool localhost) {
    const std::string at = caller(name, second_port, localhost);
    cases.push_back({name, server_.url("/editor.html?" + query + "=" + at), at});
  };
  add("other-port-link", "click", true, false);
  add("localhost-same-port", "go", false, true);
  add("localhost-other-port", "replace", true, true);
  add("cross-origin-frame", "frame", true, false);
  add("localhost-frame", "frame", false, true);
  {
    // The server address is on the first port but answers with a redirect to the second. Trust
    // goes by the address the start page was given, not by where the redirect ends.
    const std::string at = caller("redirected", true, false);
    server_.add_redirect("/moved", at);
    cases.push_back({"redirected", server_.url("/moved"), at});
  }
  {
    // Here the caller is the server address itself, which would be admitted, so the refusals can
    // only come from the config file.
    const std::string at = caller("switch-off", false, false);
    cases.push_back({"switch-off", at, at, true});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before start() builds the application, and removed at the end of the case so that a
    // later one begins with the defaults.
    if (c.switch_off) home_.write(".config/kelvanto-celdor/config.json", R"({"server_grants": false})");
    *admitted_ = 0;
    // The list and the counter belong to the fixture and would otherwise carry over the previous
    // case's calls.
    decisions_.clear();
    url_.reset();
    // In the frame cases the editor stays on top and only its frame calls; in the others the
    // window itself ends at the caller.
    start(c.server_address, c.name.ends_with("frame") ? c.server_address : c.caller);
    std::string report;
    ASSERT_TRUE(run_until([&] {
      // The text cut off is "/report/", 8 characters, the name, and the slash after it: for
      // "redirected", 10 + 9 = 19. With the name in the path, an earlier case's report cannot be
      // taken for this one's.
      for (const auto& request : server_.requests())
        if (request.starts_with("/report/" + c.name + "/")) report = request.substr(c.name.size() + 9);
      return !report.empty();
    }));
    EXPECT_EQ(report, refusals());
    // Only the start page's own call reached a command, and the caller was who it seemed.
    EXPECT_EQ(admitted_->load(), 1);
    for (const auto& decision : decisions_after_start_page()) {
      EXPECT_FALSE(decision.admitted) << decision.command;
      EXPECT_EQ(decision.url, c.caller) << decision.command;
    }
    // Without the count, the loop above would also pass if no decision had been recorded at all.
    EXPECT_EQ(decisions_after_start_page().size(), std::size(kTried));
    // The write_text_file call named this path, so its absence shows that the refusal came before
    // any effect.
    EXPECT_FALSE(std::filesystem::exists(document));
    std::filesystem::remove(home_.file(".config/kelvanto-celdor/config.json"));
  }
}

// Frames made by the editor itself. Those with srcdoc, blank or blob content share its origin by
// the web's own rules and the editor's script can reach into them, yet their calls are refused
// like those of the data and sandboxed ones.
TEST_F(ServerGrants, FramesOfTheEditorWithoutItsOriginAreRefused) {
  server_.add_page("/sandboxed",
                   "<!DOCTYPE html><script>celdor.invoke('get_server_url').then(() => "
                   "parent.postMessage('admitted', '*'), (e) => parent.postMessage(String(e), '*'));</script>");
  start(server_.url("/editor"));
  // The message listener is set up before the first frame is added, since a frame may report as
  // soon as it loads. Three frames call by themselves; then the editor calls through the blank
  // frame twice, through the blob frame once, and last in its own name.
  const auto outcomes = run_script(view(), R"(
    const frame = async (setup) => {
      const element = document.createElement("iframe");
      const loaded = new Promise((resolve) => element.onload = resolve);
      setup(element);
      document.body.append(element);
      await loaded;
      return element.contentWindow;
    };
    // Frames whose own script calls, and tells this page how the call ended.
    const calling = "<script>celdor.invoke('get_server_url').then(() => parent.postMessage('admitted', '*'), " +
                    "(e) => parent.postMessage(String(e), '*'));</script>";
    const told = (count) => new Promise((resolve) => {
      const heard = [];
      addEventListener("message", (e) => { heard.push(e.data); if (heard.length === count) resolve(heard); });
    });
    const reports = told(3);
    await frame((f) => f.srcdoc = calling);
    await frame((f) => f.src = "data:text/html," + encodeURIComponent(calling));
    // Served by the editor's own server, but sandboxed: its origin is no one's.
    await frame((f) => { f.sandbox = "allow-scripts"; f.src = "/sandboxed"; });
    // Frames called through from here: the call is still theirs.
    const blank = await frame(() => {});
    const blob = await frame((f) => f.src = URL.createObjectURL(new Blob(["<p>x"], {type: "text/html"})));
    const outcome = async (call) => { try { await call(); return "admitted"; } catch (e) { return String(e); } };
    return [
      ...(await reports),
      await outcome(() => blank.celdor.invoke("get_server_url")),
      await outcome(() => blank.eval('celdor.invoke("get_server_url")')),
      await outcome(() => blob.celdor.invoke("get_server_url")),
      await outcome(() => celdor.invoke("get_server_url")),
    ];)");
  ASSERT_TRUE(outcomes.ok) << outcomes.value;
  const std::string refused = "Command get_server_url not allowed by ACL";
  // Three reports, three calls through frames and the editor's own make seven. The reports may
  // arrive in any order, which does not matter as they are all the same refusal.
  EXPECT_EQ(json::parse(outcomes.value),
            json::array({refused, refused, refused, refused, refused, refused, "admitted"}));
  // A refused call must not reach a command, whatever its frame was told.
  EXPECT_EQ(admitted_->load(), 2);  // the start page's call and the editor's own
}

// A document gets the server's grants only when every document that holds it, up to the top, is
// the server's or the program's: the editor framed by anyone else gets nothing (no clickjacking).
TEST_F(ServerGrants, TrustNeedsEveryDocumentUpToTheTop) {
  // The top frames ?frame=<address>, which calls and tells its parent how the call ended.
  const std::string top = R"(<!DOCTYPE html><title>top</title><script>
    window.heard = null;
    addEventListener("message", (e) => heard = e.data);
    const frame = document.createElement("iframe");
    frame.src = new URLSearchParams(location.search).get("frame");
    document.documentElement.append(frame);
  </script>)";
  // Served at both ports, so the same page can be a trusted top or an untrusted one.
  server_.add_page("/top", top);
  server_.add_page("/calling",
                   "<!DOCTYPE html><script>celdor.invoke('get_server_url').then(() => "
                   "parent.postMessage('admitted', '*'), (e) => parent.postMessage(String(e), '*'));</script>");
  // Must be added before start(), which hands the pages to the application.
  program_pages_["/top.html"] = top;
  start(server_.url("/editor"));
  // No reserved character is let through, so "://" becomes "%3A%2F%2F" and the framed address
  // stays one query value. The returned string is newly allocated and GCharPtr owns it.
  const auto escaped = [](const std::string& text) {
    return std::string(platform::GCharPtr(g_uri_escape_string(text.c_str(), nullptr, TRUE)).get());
  };
  struct Case {
    const char* name;
    std::string top;  // without its query
    std::string frame;
    bool admitted;
  };
  // The same host and page, but another port, which makes it another origin.
  const std::string trusted = server_.url("/calling"), untrusted = server_.second_port_url("/calling");
  // clang-format off
  const Case cases[] = {
      {"trusted frame, trusted top",     server_.url("/top"),             trusted,   true},
      {"untrusted frame, trusted top",   server_.url("/top"),             untrusted, false},
      {"trusted frame, program's top",   "celdor://localhost/top.html",   trusted,   true},
      {"untrusted frame, program's top", "celdor://localhost/top.html",   untrusted, false},
      {"trusted frame, untrusted top",   server_.second_port_url("/top"), trusted,   false},
      {"untrusted frame, untrusted top", server_.second_port_url("/top"), untrusted, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    // One application serves all six cases, so the trusted origin stays the one from start()
    // whatever the window shows later.
    SCOPED_TRACE(c.name);
    const std::string address = c.top + "?frame=" + escaped(c.frame);
    if (c.top.starts_with("celdor:")) {
      webkit_web_view_load_uri(view(), address.c_str());  // only the program opens its pages
    } else {
      ASSERT_TRUE(run_script(view(), "location = " + js(address) + "; return true;").ok);  // the page goes itself
    }
    // The six addresses differ in top or frame, so the previous case's page does not match. Each
    // load also sets heard back to null, which keeps an old answer from being read as the new one.
    ASSERT_TRUE(wait_for_page(*app_, address));
    std::string heard;
    ASSERT_TRUE(run_until([&] {
      heard = run_script(view(), "return heard;").value;
      return heard != "null";
    }));
    // Only the first and third rows are admitted: a trusted frame needs a trusted top, and a
    // trusted top does not lift an untrusted frame.
    EXPECT_EQ(heard, c.admitted ? "\"admitted\"" : "\"Command get_server_url not allowed by ACL\"");
  }
}

// A call must be judged by the page that posted it, not by the page the window shows when the call
// arrives.
TEST_F(ServerGrants, CallsPostedJustBeforeTheEditorLeavesKeepTheirSender) {
  // The editor calls without pause and then goes to another origin, which calls the same way.
  const std::string calling =
      R"(setInterval(() => { for (let i = 0; i < 20; i++) celdor.invoke("get_server_url").catch(() => {}); }, 0);)";
  for (const std::string& elsewhere : {server_.second_port_url("/elsewhere"), server_.localhost_url("/elsewhere")}) {
    SCOPED_TRACE(elsewhere);  // the same web process, then (another host) a new one
    // Registered anew in each round because the target changes. The 200 ms let the calls build up
    // before the page leaves, in batches of 20 that are never awaited.
    server_.add_page("/racing", "<!DOCTYPE html><script>" + calling +
                                    "setTimeout(() => location.href = " + js(elsewhere) + ", 200);</script>");
    server_.add_page("/elsewhere", "<!DOCTYPE html><script>" + calling + "</script>");
    bool leaving = false;
    int theirs = 0, editors_while_leaving = 0;
    std::string failures;
    url_.reset();
    start(server_.url("/racing"));
    // Judges each call by the address it is credited with: the other origin's must be refused and
    // the editor's admitted, even after it has begun to leave. Any third address counts as a
    // failure. Failures are collected as text and checked once after the wait.
    app_->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
      if (caller.url == elsewhere) {
        ++theirs;
        if (admitted) failures += "admitted a call of the other origin\n";
      } else if (caller.url == server_.url("/racing")) {
        if (!admitted) failures += "refused a call of the editor\n";
        // A bool adds 0 or 1, so only the calls that arrive after the navigation was decided are
        // counted.
        editors_while_leaving += leaving;
      } else {
        failures += "a call from " + std::string(caller.url) + "\n";
      }
    });
    // When the editor's navigation has been decided, its calls still on their way are the race.
    g_signal_connect(
        view(), "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType type, bool* leaving) {
          if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) *leaving = true;
          // FALSE leaves the decision to the other handlers; this one only watches.
          return FALSE;
        }),
        &leaving);
    // At 20 calls a batch, this takes more than a hundred batches from the new page, well after
    // the editor's last calls.
    ASSERT_TRUE(run_until([&] { return theirs > 2000; }, 30s)) << theirs;
    EXPECT_EQ(failures, "");
    EXPECT_GT(editors_while_leaving, 0);  // the race did happen
    // The observer and the signal handler refer to this round's variables, so the application has
    // to go before they do.
    app_.reset();
  }
}

// Checks the origin the window settles on for each kind of address, and then that it stays put
// while the application runs.
TEST_F(ServerGrants, TheTrustedOriginIsWhereTheStartPageWent) {
  using platform::WebOrigin;
  const WebOrigin loopback = *platform::web_origin(server_.url("/"));
  const auto built_in = platform::web_origin(kDefaultServerUrl);
  // Two rows below expect the built-in address as the fallback, so it must parse and be of a kind
  // that may be trusted.
  ASSERT_TRUE(built_in && platform::may_be_trusted(*built_in));
  // Spaces and line breaks around an address are ignored, and the IPv6 host is kept without its
  // brackets. Plain http is trusted for loopback hosts only, https for a named host too; an
  // address without a port in the table's http row gets no trust at all.
  struct Case {
    std::string answer;  // the server address the start page is given
    std::optional<WebOrigin> trusted;
    bool switch_off = false;
    bool interface = true;
  };
  // clang-format off
  const Case cases[] = {
      {server_.url("/editor"), loopback},
      {" " + server_.localhost_url("/editor") + "\n", WebOrigin{"http", "localhost", loopback.port}},
      {"http://[::1]:" + std::to_string(loopback.port) + "/editor", WebOrigin{"http", "::1", loopback.port}},
      {"https://celdor.example:8443/app", WebOrigin{"https", "celdor.example", 8443}},
      {"http://celdor.example/app", std::nullopt},  // shown, but anyone on the way could pose as it
      {"index.html", built_in},                     // no web address: the start page's own fallback
      {server_.url("/editor"), built_in, false, false},  // no interface: the same fallback
      {server_.url("/editor"), std::nullopt, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer + (c.switch_off ? " (switched off)" : "") + (c.interface ? "" : " (no interface)"));
    if (c.switch_off) home_.write(".config/kelvanto-celdor/config.json", R"({"server_grants": false})");
    ScopedEnv url("KELVANTO_SERVER_URL", c.answer);
    auto context = test_context({}, "index.html");
    // Without the interface the start page cannot ask for the server address, so the one in the
    // environment has no effect.
    context.config.security.global_interface = c.interface;
    auto app = build_app(std::move(context));
    // Waits for the start page's choice only; no page is awaited here, so the table can name hosts
    // that nothing answers for.
    start_page_destination(*app);
    EXPECT_EQ(app->window("main")->server_origin(), c.trusted);
    std::filesystem::remove(home_.file(".config/kelvanto-celdor/config.json"));
  }
  // Nothing a later source says moves it: the next start takes the new address.
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/editor"));
  auto app = build_app(test_context({}, "index.html"));
  start_page_destination(*app);
  // The environment, the config file and the window's own page now all point to the second port,
  // yet the origin must remain the first port's.
  ScopedEnv moved("KELVANTO_SERVER_URL", server_.second_port_url("/editor"));
  home_.write(".config/kelvanto-celdor/config.json",
              R"({"server_url": ")" + server_.second_port_url("/editor") + "\"}");
  webkit_web_view_load_uri(main_view(*app), server_.second_port_url("/editor").c_str());
  ASSERT_TRUE(wait_for_page(*app, server_.second_port_url("/editor")));
  EXPECT_EQ(app->window("main")->server_origin(), loopback);
  // The page shown is at the newly configured address, but its origin is not the one fixed at the
  // start, so it is refused.
  EXPECT_EQ(invoke(main_view(*app), "'get_server_url'").value, js("Command get_server_url not allowed by ACL"));
}

TEST_F(ServerGrants, ARedirectWithinTheOriginKeepsTheGrants) {
  server_.add_redirect("/", server_.url("/editor"));
  // The address given and the page reached differ, so both are passed; their origin is the same.
  start(server_.url("/"), server_.url("/editor"));
  // The answer is the configured address, not the page's own /editor, and getting one at all shows
  // that the call was admitted.
  EXPECT_EQ(invoke(view(), "'get_server_url'").value, js(server_.url("/")));
}

TEST_F(ServerGrants, AWindowThatDoesNotStartOnTheProgramsPageTrustsNoServer) {
  // The server's page as the window's very first page, and the same after a visit to the program's.
  url_.emplace("KELVANTO_SERVER_URL", server_.url("/editor"));
  auto app = build_app(test_context({}, server_.url("/editor")));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/editor")));
  webkit_web_view_load_uri(main_view(*app), "celdor://localhost/index.html");
  // The first load made one request, so a second shows that the program's page has sent the window
  // on to the server again.
  ASSERT_TRUE(run_until([&] { return server_.requests().size() >= 2; }));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/")));
  // The later visit to the start page does not make up for the first page: the window still trusts
  // no server, although the address is one that start() would have made trusted.
  EXPECT_EQ(app->window("main")->server_origin(), std::nullopt);
  EXPECT_EQ(invoke(main_view(*app), "'get_server_url'").value, js("Command get_server_url not allowed by ACL"));
}

}  // namespace
}  // namespace celdor::test
