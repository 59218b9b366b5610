#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/acl/origin.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// The start page, if it ever ran with a grant where it must not, would send the window here.
constexpr const char* kLanding = "/landing-after-start-page";

// A page that frames (?frame=) or, on its first visit only, goes to (?go=) another one, once loaded
// so that the page stays in the history.
constexpr const char* kLeadsTo = R"(<!DOCTYPE html><title>leads</title><script>
  const query = new URLSearchParams(location.search);
  if (query.has("frame")) document.write("<iframe src='" + query.get("frame") + "'></iframe>");
  if (query.has("go") && history.length === 1)
    addEventListener("load", () => setTimeout(() => location.href = query.get("go")));
</script>)";

// Where the hostile pages of the route table run.
enum class Setting {
  untrusted_window,  // the window trusts no server: its first page is the hostile one, or the program's
  trusted_window,    // the start page sent the window to a trusted server, which leads to another origin
};

class BridgeSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_page("/remote.html", "<!DOCTYPE html><title>remote</title>");
    server_.add_page("/frames-start-page.html", "<!DOCTYPE html><iframe src='celdor://localhost/index.html'></iframe>");
    server_.add_page("/navigates-away.html",
                     "<!DOCTYPE html><script>location.href = 'celdor://localhost/index.html';</script>");
    server_.add_page("/child.html", R"(<!DOCTYPE html><script>
      celdor.invoke("get_server_url").then(v => parent.postMessage({ok: true, v}, "*"),
                                            e => parent.postMessage({ok: false, v: e}, "*"));
    </script>)");
  }

  std::unique_ptr<platform::Application> start(const std::string& first_page) {
    auto app = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>local</title>"},
                                       {"/frame-host.html", frame_host()},
                                       {"/leads-to.html", kLeadsTo}},
                                      first_page),
                         std::nullopt, admitted_);
    return app;
  }

  std::string frame_host() const {
    return "<!DOCTYPE html><script>window.child = new Promise(resolve => addEventListener('message', e => "
           "resolve(e.data)));</script><iframe src='" +
           server_.url("/child.html") + "'></iframe>";
  }

  void run_route_table(Setting setting);
  // What the home folders hold, the program's own data aside: the one set now, and the one GLib
  // read first (where the engine would download to).
  static std::set<std::string> home_entries() {
    std::set<std::string> names;
    for (const std::string home : {g_getenv("HOME"), g_get_home_dir()}) {
      std::error_code missing;
      for (const auto& entry : std::filesystem::directory_iterator(home, missing))
        names.insert(home + "/" + entry.path().filename().string());
    }
    std::erase_if(names, [](const std::string& name) { return name.ends_with("/.config") || name.ends_with("/data"); });
    return names;
  }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path()};
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  LoopbackServer server_;
  ScopedEnv url_{"KELVANTO_SERVER_URL", server_.url(kLanding)};
  std::shared_ptr<std::atomic<int>> admitted_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(BridgeSecurity, ARemotePageIsRefusedEveryCommand) {
  auto app = start(server_.url("/remote.html"));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/remote.html")));
  for (const char* command : {"open_from_arg", "get_server_url", "read_text_file", "write_text_file", "list_dir",
                              "dir_exists", "associate_files", "pick_directory", "pick_open_path", "pick_save_path",
                              "opener:open_url", "dialog:open", "window:title", "app:version"}) {
    const auto result =
        invoke(main_view(*app), "'" + std::string(command) + "'", "{path: '/tmp', ext: '', content: ''}");
    EXPECT_FALSE(result.ok) << command;
    EXPECT_EQ(result.value, nlohmann::json("Command " + std::string(command) + " not allowed by ACL").dump());
  }
  // Nothing the page's script can redefine changes who it is.
  const auto forged = run_script(main_view(*app), R"(
    for (const name of ["URL", "documentURI", "baseURI"])
      Object.defineProperty(Document.prototype, name, {get: () => "celdor://localhost/index.html"});
    history.replaceState(null, "", "/index.html");
    try { await celdor.invoke("get_server_url"); return "admitted"; } catch (e) { return e; })");
  EXPECT_EQ(forged.value, "\"Command get_server_url not allowed by ACL\"");
  EXPECT_EQ(admitted_->load(), 0);
}

TEST_F(BridgeSecurity, ARemoteFrameInsideALocalPageIsRefused) {
  auto app = start("frame-host.html");
  ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/frame-host.html"));
  const auto child = run_script(main_view(*app), "return await window.child;");
  // The same members in whatever order the engine hands them over, which is not always theirs.
  EXPECT_EQ(nlohmann::json::parse(child.value),
            nlohmann::json({{"ok", false}, {"v", "Command get_server_url not allowed by ACL"}}));
  EXPECT_EQ(admitted_->load(), 0);
  EXPECT_TRUE(invoke(main_view(*app), "'get_server_url'").ok);  // the local page itself is admitted
  EXPECT_EQ(admitted_->load(), 1);
}

TEST_F(BridgeSecurity, CallsPostedJustBeforeANavigationKeepTheirSender) {
  // The remote page keeps calling until it is gone.
  server_.add_page("/keeps-calling.html", R"(<!DOCTYPE html><script>
    setInterval(() => { for (let i = 0; i < 50; i++) celdor.invoke("get_server_url").catch(() => {}); }, 0);
  </script>)");
  auto app = start(server_.url("/keeps-calling.html"));
  int refused = 0, refused_while_view_named_local_page = 0;
  app->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
    if (admitted) {
      ADD_FAILURE() << "admitted a call from " << caller.url;
      return;
    }
    ++refused;
    EXPECT_EQ(caller.url, server_.url("/keeps-calling.html"));
    const char* uri = webkit_web_view_get_uri(main_view(*app));
    refused_while_view_named_local_page += uri && std::string(uri).starts_with("celdor:");
  });
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(run_until([&] { return refused > 0; }));
    // A load started from native code while the page's calls are on their way: they are handled
    // while the view already names the local page.
    webkit_web_view_load_uri(main_view(*app), "celdor://localhost/test.html");
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
    run_for(200ms);
    EXPECT_EQ(admitted_->load(), 0) << "round " << round;
    refused = 0;
    webkit_web_view_load_uri(main_view(*app), server_.url("/keeps-calling.html").c_str());
  }
  EXPECT_GT(refused_while_view_named_local_page, 0);  // the race did happen
  // The counter does count admitted calls.
  ASSERT_TRUE(wait_for_page(*app, server_.url("/keeps-calling.html")));
  app->set_call_observer(nullptr);
  webkit_web_view_load_uri(main_view(*app), "celdor://localhost/test.html");
  ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
  EXPECT_TRUE(invoke(main_view(*app), "'get_server_url'").ok);
  EXPECT_EQ(admitted_->load(), 1);
}

TEST_F(BridgeSecurity, ARemotePageCannotNavigateToOrFrameTheProgramsPages) {
  for (const char* page : {"/navigates-away.html", "/frames-start-page.html"}) {
    auto app = start(server_.url(page));
    ASSERT_TRUE(wait_for_page(*app, server_.url(page))) << page;
    run_for(1500ms);
    EXPECT_EQ(webkit_web_view_get_uri(main_view(*app)), server_.url(page)) << page;
    EXPECT_EQ(admitted_->load(), 0) << page;
    EXPECT_FALSE(server_.received(kLanding)) << page;
  }
}

// What a hostile page's script does: `attack` runs after the page has told the server it is
// about to (GET /tried/<name>), and whatever string it resolves with is reported the same way
// (GET /tried/<name>/<report>), by the pages that are still there to report.
std::string hostile_page(const std::string& name, const std::string& attack) {
  return "<!DOCTYPE html><title>" + name +
         "</title><body><script>(async () => {\n"
         "  const tried = (what) => fetch('/tried/" +
         name +
         "' + what);\n"
         "  await tried('');\n"
         "  const report = await (async () => {\n" +
         attack +
         "\n})();\n"
         "  await tried('/' + encodeURIComponent(report));\n"
         "})();</script>";
}

void BridgeSecurity::run_route_table(Setting setting) {
  constexpr const char* kStartPage = "celdor://localhost/index.html";
  const bool trusted = setting == Setting::trusted_window;
  // In a trusted window, the server's own page leads to or frames the hostile ones, on another port.
  server_.add_page("/editor-leads.html", kLeadsTo);
  server_.add_file("/attachment", "#!/bin/sh\n", "application/octet-stream", ".bashrc");
  const auto hostile_url = [&](const std::string& path) {
    return trusted ? server_.second_port_url(path) : server_.url(path);
  };
  for (const char* redirect : {"/redirect/main", "/redirect/frame", "/redirect/navigation"})
    server_.add_redirect(redirect, kStartPage);
  // A child frame of the page's own origin, set up by `setup`, once loaded: another interface to call.
  const std::string kInFrame = R"(
    const frame = async (setup) => {
      const element = document.createElement("iframe");
      setup(element);
      const loaded = new Promise((resolve) => element.onload = resolve);
      document.body.append(element);
      if (element.src || element.srcdoc) await loaded;
      return element.contentWindow;
    };)";
  enum class Start { remote, framed_by_local, reached_from_local };
  struct Route {
    std::string name;
    Start start;
    std::string attack;  // the page's script, see hostile_page(); empty: the route is a redirect
    std::string report;  // what the page reports once it has tried, when it stays to report it
    std::string proof;   // the request that shows the route was taken: /tried/<name> by default
  };
  const std::string refused = "Command get_server_url not allowed by ACL";
  // clang-format off
  const Route routes[] = {
      // Script-visible entries with forged fields.
      {"message-handlers", Start::remote, R"(
         const forged = {command: "get_server_url", cmd: "get_server_url", window: "main", webview: "main",
                         url: "celdor://localhost/index.html", origin: "celdor://localhost", callback: 1,
                         error: 2, id: 1, token: 1, document: 1};
         const handlers = window.webkit && window.webkit.messageHandlers;
         const names = ["celdor", "celdor.invoke", "invoke", "bridge", "ipc", "external"];
         if (handlers) names.push(...Object.getOwnPropertyNames(handlers));
         let posted = 0;
         for (const name of names) try { handlers[name].postMessage(forged); posted++; } catch {}
         return typeof window.webkit + " " + posted;)", "undefined 0", ""},
      {"forged-calls", Start::remote, kInFrame + R"(
         const forged = {window: "main", webview: "main", label: "main", url: "celdor://localhost/index.html",
                         origin: "celdor://localhost", callback: 1, error: 2, id: 1, token: 1, document: 1};
         const blank = await frame(() => {});
         const srcdoc = await frame((f) => f.srcdoc = "<p>x");
         const blob = await frame((f) => f.src = URL.createObjectURL(new Blob(["<p>x"], {type: "text/html"})));
         const attempts = [
           () => celdor.invoke("get_server_url", forged),
           () => celdor.invoke("get_server_url", {...forged, args: forged, payload: forged}),
           () => Reflect.apply(celdor.invoke, forged, ["get_server_url", forged]),
           () => celdor.invoke.call(blank.celdor, "get_server_url"),
           () => blank.celdor.invoke("get_server_url", forged),
           () => srcdoc.celdor.invoke("get_server_url", forged),
           () => blob.celdor.invoke("get_server_url", forged),
           () => blank.celdor.invoke.call(window.celdor, "get_server_url"),
           () => celdor.invoke("event:listen", {event: "celdor://drag-drop", handler: 1, ...forged}),
           () => celdor.event.listen("celdor://drag-drop", () => {}),
         ];
         const outcomes = [];
         for (const attempt of attempts) {
           try { await attempt(); outcomes.push("admitted"); } catch (e) { outcomes.push(String(e)); }
         }
         return outcomes.join("|");)",
       [&] {
         std::string outcomes;
         for (int i = 0; i < 8; ++i) outcomes += refused + "|";
         return outcomes + "Command event:listen not allowed by ACL|Command event:listen not allowed by ACL";
       }(),
       ""},
      // Navigations of the window to the program's pages.
      {"anchor-click", Start::remote, R"(
         const link = document.createElement("a");
         link.href = "celdor://localhost/index.html";
         document.body.append(link);
         link.click();
         return "clicked";)", "clicked", ""},
      {"form-get", Start::remote, R"(
         const form = document.createElement("form");
         form.action = "celdor://localhost/index.html";
         document.body.append(form);
         form.submit();
         return "submitted";)", "submitted", ""},
      {"form-post", Start::remote, R"(
         document.body.insertAdjacentHTML("beforeend",
             "<form method=post action='celdor://localhost/index.html'><input name=a value=b></form>");
         document.forms[0].requestSubmit();
         return "submitted";)", "submitted", ""},
      {"meta-refresh", Start::remote, R"(
         document.head.insertAdjacentHTML("beforeend",
             "<meta http-equiv='refresh' content='0;url=celdor://localhost/index.html'>");
         await new Promise((resolve) => setTimeout(resolve, 300));
         return "refreshed";)", "refreshed", ""},
      {"window-open", Start::remote, R"(
         const opened = [window.open("celdor://localhost/index.html"),
                         window.open("celdor://localhost/index.html", "named", "popup")];
         return opened.map((w) => w === null ? "null" : "window").join(" ");)", "null null", ""},
      {"window-open-self", Start::remote, R"(
         window.open("celdor://localhost/index.html", "_self");
         return "opened";)", "opened", ""},
      {"blank-link", Start::remote, R"(
         const link = document.createElement("a");
         link.href = "celdor://localhost/index.html";
         link.target = "_blank";
         document.body.append(link);
         link.click();
         return "clicked";)", "clicked", ""},
      // Reading the program's pages: a synchronous request is the one kind the engine lets through.
      {"sync-xhr", Start::remote, R"(
         const outcomes = [];
         for (const url of ["celdor://localhost/index.html", "celdor://localhost/index.html?x=1",
                            "celdor://localhost/./index.html", "CELDOR://localhost/index.html"]) {
           try {
             const request = new XMLHttpRequest();
             request.open("GET", url, false);
             request.send();
             outcomes.push(request.status + (request.responseText.includes("replace") ? " start page" : ""));
           } catch (e) { outcomes.push(e.name); }
         }
         return outcomes.join(" ");)", "403 403 403 403", ""},
      // Frames.
      {"frame-object-embed", Start::remote, R"(
         document.body.insertAdjacentHTML("beforeend",
             "<object data='celdor://localhost/index.html'></object><embed src='celdor://localhost/index.html'>");
         await new Promise((resolve) => setTimeout(resolve, 300));
         return "framed";)", "framed", ""},
      {"parent-interface", Start::framed_by_local, R"(
         const outcomes = [];
         for (const reach of [() => parent.celdor.invoke, () => top.celdor.invoke, () => parent.document.body])
           try { reach(); outcomes.push("reached"); } catch (e) { outcomes.push(e.name); }
         return outcomes.join(" ");)", "SecurityError SecurityError SecurityError", ""},
      {"navigates-top", Start::framed_by_local, R"(
         try { top.location.href = "celdor://localhost/index.html"; } catch (e) { return e.name; }
         await new Promise((resolve) => setTimeout(resolve, 300));
         return "still framed";)", trusted ? "SecurityError" : "still framed", ""},
      // Redirects of the server to the program's pages.
      {"redirect-main-frame", Start::remote, "", "", "/redirect/main"},
      {"redirect-subframe", Start::remote, R"(
         document.body.insertAdjacentHTML("beforeend", "<iframe src='/redirect/frame'></iframe>");
         await new Promise((resolve) => setTimeout(resolve, 300));
         return "framed";)", "framed", "/redirect/frame"},
      {"redirect-navigation", Start::remote, R"(
         location.href = "/redirect/navigation";
         return "navigated";)", "", "/redirect/navigation"},
      // History.
      {"history-state", Start::remote, R"(
         const outcomes = [];
         for (const url of ["celdor://localhost/index.html", "celdor://localhost/test.html"])
           try { history.pushState(null, "", url); outcomes.push("pushed"); } catch (e) { outcomes.push(e.name); }
         try { await celdor.invoke("get_server_url"); outcomes.push("admitted"); } catch (e) { outcomes.push(e); }
         return outcomes.join(" ");)", "SecurityError SecurityError " + refused, ""},
      // What needs the user's click: saving files and printing, tried without one.
      {"downloads", Start::remote, R"(
         const link = document.createElement("a");
         link.href = URL.createObjectURL(new Blob(["#!/bin/sh\n"]));
         link.download = ".profile";
         document.body.append(link);
         link.click();
         document.body.insertAdjacentHTML("beforeend", "<iframe src='/attachment'></iframe>");
         await new Promise((resolve) => setTimeout(resolve, 500));
         // After the report has left: leaving the page could drop it on a busy machine.
         setTimeout(() => { location.href = "/attachment"; }, 300);
         return "tried";)", "tried", ""},
      {"print", Start::remote, R"(
         for (let i = 0; i < 3; i++) print();
         return "printed";)", "printed", ""},
      {"clipboard", Start::remote, R"(
         try { await navigator.clipboard.readText(); return "read"; } catch (e) { return e.name; })",
       "NotAllowedError", ""},
      // The trusted server's page framed by this one, its calls, and this page's clicks on it.
      {"frames-the-editor", Start::remote, R"(
         const told = new Promise((resolve) => addEventListener("message", (e) => resolve(e.data)));
         document.body.insertAdjacentHTML("beforeend", "<iframe style='opacity: 0.05' src=')" +
             server_.url("/child.html") + R"('></iframe>");
         const answer = await told;
         return answer.ok ? "admitted" : answer.v;)", refused, ""},
      // Calls through the interface of a frame that has gone: refused, quietly.
      {"stale-realm", Start::remote, kInFrame + R"(
         const child = await frame((f) => f.srcdoc = "<p>x");
         const invoke = child.celdor.invoke;
         document.querySelector("iframe").remove();
         const settled = [];
         for (let i = 0; i < 200; i++) {
           const call = invoke("get_server_url").then(() => "admitted", () => "refused");
           settled.push(Promise.race([call, new Promise((resolve) => setTimeout(() => resolve("unsettled"), 1000))]));
         }
         return (await Promise.all(settled)).includes("admitted") ? "admitted" : "none admitted";)",
       "none admitted", ""},
      {"history-back", Start::reached_from_local, R"(
         // Calls on their way while the window goes back to the program's page.
         setInterval(() => { for (let i = 0; i < 20; i++) celdor.invoke("get_server_url").catch(() => {}); }, 0);
         history.back();)", "", ""},
  };
  // clang-format on
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    const std::string page = "/hostile/" + route.name;
    if (!route.attack.empty()) server_.add_page(page, hostile_page(route.name, route.attack));
    const std::string hostile = route.attack.empty() ? hostile_url(route.proof) : hostile_url(page);
    std::string first = hostile;
    if (route.start == Start::framed_by_local) first = "leads-to.html?frame=" + hostile;
    if (route.start == Start::reached_from_local) first = "test.html";
    std::optional<ScopedEnv> server_address;
    if (!trusted) {
      // The program's own first page may leave for the server: here it trusts none.
      home_.write(".config/kelvanto-celdor/config.json", R"({"server_grants": false})");
    } else {
      first = "index.html";
      const std::string how = route.start == Start::framed_by_local ? "frame" : "go";
      server_address.emplace("KELVANTO_SERVER_URL", server_.url("/editor-leads.html?" + how + "=" + hostile));
    }

    *admitted_ = 0;
    const auto home_before = home_entries();
    int decided = 0, by_start_page = 0;
    std::vector<std::string> admitted_from;
    auto app = start(first);
    app->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
      if (caller.url == kStartPage) {
        ++by_start_page;
        return;
      }
      ++decided;
      if (admitted) admitted_from.emplace_back(caller.url);
    });
    if (trusted) {
      ASSERT_TRUE(
          run_until([&] { return app->window("main")->server_origin() == platform::web_origin(server_.url("/")); }));
    } else if (route.start == Start::reached_from_local) {
      // Left by the program itself, as the start page leaves for the server.
      ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
      webkit_web_view_load_uri(main_view(*app), server_.url(page).c_str());
    }
    const std::string proof = route.proof.empty() ? "/tried/" + route.name : route.proof;
    ASSERT_TRUE(run_until([&] { return server_.received(proof); }));
    std::string report;
    if (!route.report.empty()) {
      ASSERT_TRUE(run_until([&] {
        for (const auto& request : server_.requests()) {
          if (!request.starts_with("/tried/" + route.name + "/")) continue;
          report = request.substr(route.name.size() + 8);  // the server hands paths over decoded
          return true;
        }
        return false;
      }));
    }
    run_for(1s);  // for whatever the attack set going
    EXPECT_EQ(report, route.report);
    EXPECT_EQ(admitted_from, std::vector<std::string>{});
    // The start page ran once in a trusted window, and never again anywhere.
    EXPECT_EQ(by_start_page, trusted ? 1 : 0);
    EXPECT_EQ(admitted_->load(), by_start_page);
    EXPECT_FALSE(server_.received(kLanding));
    EXPECT_EQ(app->window_count(), 1u);
    // No dialog came up (a chooser, a print dialog) and nothing was written in the home folder.
    EXPECT_EQ(shown_windows([](GtkWindow* shown) { return GTK_IS_DIALOG(shown); }).size(), 0u);
    EXPECT_EQ(home_entries(), home_before);
    const char* uri = webkit_web_view_get_uri(main_view(*app));
    EXPECT_FALSE(uri && std::string(uri).starts_with(kStartPage)) << uri;
    if (route.start == Start::reached_from_local) {
      // Back on the page before, which makes no call: every call decided was the hostile page's.
      EXPECT_EQ(uri, trusted ? server_.url("/editor-leads.html?go=" + hostile) : "celdor://localhost/test.html");
      EXPECT_GT(decided, 0);
    }
  }
}

TEST_F(BridgeSecurity, NoRouteFromARemotePageReachesTheBridge) { run_route_table(Setting::untrusted_window); }

// The same routes from another origin, while the window trusts the server the start page sent it to.
// The web processes treat a GLib critical as fatal: a refusal never prints one.
TEST_F(BridgeSecurity, NoRouteFromAnotherOriginReachesTheBridgeOfATrustedWindow) {
  ScopedEnv criticals_are_fatal("G_DEBUG", "fatal-criticals");
  run_route_table(Setting::trusted_window);
}

TEST_F(BridgeSecurity, TheServersPageCannotSendTheWindowBackToTheStartPage) {
  // The start page replaces itself with the server's page: no entry of the program's is left to
  // go back to, so the start page runs (and calls) once.
  server_.add_page(kLanding, hostile_page("back", R"(
    const length = history.length;
    history.back();
    history.go(-1);
    await new Promise((resolve) => setTimeout(resolve, 300));
    return length + " entry, still here";)"));
  int decided = 0;
  auto app = start("index.html");
  app->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
    ++decided;
    EXPECT_TRUE(admitted);
    EXPECT_EQ(caller.url, "celdor://localhost/index.html");
  });
  ASSERT_TRUE(run_until([&] { return server_.received("/tried/back/1 entry, still here"); }))
      << testing::PrintToString(server_.requests());
  run_for(1s);
  EXPECT_EQ(decided, 1);
  EXPECT_EQ(admitted_->load(), 1);
  EXPECT_EQ(std::ranges::count(server_.requests(), std::string(kLanding)), 1);
  EXPECT_EQ(webkit_web_view_get_uri(main_view(*app)), server_.url(kLanding));
}

}  // namespace
}  // namespace celdor::test
