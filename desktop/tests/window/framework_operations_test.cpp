// The framework's own operations as a page calls them: what they answer, and what stays refused.
#include <gtest/gtest.h>

#include "platform/core/version.hpp"
#include "support/harness.hpp"
#include "support/x11_desktop.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// Tells its parent what it hears.
constexpr const char* kFramedPage = R"(<!DOCTYPE html><title>framed</title><script>
  celdor.event.listen("ping", (e) => parent.postMessage(e.payload, "*")).then(() => parent.postMessage("listening", "*"));
</script>)";

// Builds a fresh application for each test, with the page shown in the main window and a second
// page that one test puts in a frame. Tests go through the page's `celdor` API with `page_value`
// or `run_script`, and use `invoke` with a raw command name where the exact refusal or a command's
// bare arguments matter.
class FrameworkOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}, {"/framed.html", kFramedPage}},
                                  "test.html"));
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/test.html"));
  }
  WebKitWebView* view() { return main_view(*app_); }
  GtkWindow* window() { return app_->window("main")->gtk_window(); }

  // The value a page script gets.
  json page_value(const std::string& expression) {
    // The result is awaited, so promises and plain values both work. A rejection is recorded as a
    // failure and gives a null value, so the test carries on; inside a polling loop, one rejection
    // fails the test even if a later try succeeds.
    const auto result = run_script(view(), "return await " + expression + ";");
    EXPECT_TRUE(result.ok) << expression << ": " << result.value;
    return result.ok ? json::parse(result.value) : json();
  }

  // Order matters: `data_` takes its path from `home_`, and the application, declared last, is
  // destroyed before the environment and the directory it ran with.
  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(FrameworkOperations, TellTheApplicationsIdentity) {
  // `Promise.all` gathers the four answers into one array in the order asked, so a single
  // comparison covers them.
  EXPECT_EQ(page_value("Promise.all([celdor.app.getName(), celdor.app.getVersion(), celdor.app.getIdentifier(), "
                       "celdor.app.getFrameworkVersion()])"),
            json({"Kelvanto Celdor", "0.1.0", "com.kelvanto.celdor", platform::kFrameworkVersion}));
}

TEST_F(FrameworkOperations, EventsReachTheirListenersInTheirTargetsUntilTheyStop) {
  // Payload 2 is heard because the page lives in "main"; 3 goes to another target, 4 has no
  // listener, and 5 comes after `stop`. Two entries therefore remain. The comparison is on text:
  // the object is emitted with `path` first but expected with `lines` first, so it relies on keys
  // coming back sorted.
  const auto heard = run_script(view(), R"(
    const heard = [];
    const stop = await celdor.event.listen("saved", (e) => heard.push([e.event, e.payload, typeof e.id]));
    let finish;
    const finished = new Promise((resolve) => { finish = resolve; });
    await celdor.event.listen("end", finish);
    await celdor.event.emit("saved", {path: "/tmp/a.md", lines: [1, 2]});
    await celdor.event.emitTo("main", "saved", 2);
    await celdor.event.emitTo("elsewhere", "saved", 3);
    await celdor.event.emit("unheard", 4);
    await stop();
    await celdor.event.emit("saved", 5);
    await celdor.event.emit("end");  // events arrive in order: once this one is in, so are the others
    await finished;
    return heard;)");
  EXPECT_EQ(heard.value, R"([["saved",{"lines":[1,2],"path":"/tmp/a.md"},"number"],["saved",2,"number"]])");
}

// The frame reports "listening" only after its own registration has resolved, and the top document
// registers after that. Both listeners are thus in place before the single emit, and each must
// hear it exactly once.
TEST_F(FrameworkOperations, AnEventReachesEachListeningDocumentOnceAndNoOther) {
  // Both documents register their first handler under the same key: delivery is per document.
  const auto listening = run_script(view(), R"(
    window.framed = [];
    addEventListener("message", (e) => framed.push(e.data));
    const frame = document.createElement("iframe");
    frame.src = "framed.html";
    document.body.append(frame);
    while (!framed.includes("listening")) await new Promise((resolve) => setTimeout(resolve, 10));
    window.heard = [];
    await celdor.event.listen("ping", (e) => heard.push(e.payload));
    return true;)");
  ASSERT_TRUE(listening.ok) << listening.value;
  ASSERT_TRUE(invoke(view(), "'event:emit'", "{event: 'ping', payload: 'hello'}").ok);
  // First waits until two deliveries have arrived in total, then 200 ms more so that a duplicate
  // would show up. Two deliveries to one document and none to the other would also end the loop,
  // but not match the expected pair of lists.
  const auto heard = run_script(view(), R"(
    const pings = () => framed.filter((m) => m !== "listening");
    while (heard.length + pings().length < 2) await new Promise((resolve) => setTimeout(resolve, 10));
    await new Promise((resolve) => setTimeout(resolve, 200));
    return [heard, pings()];)");
  EXPECT_EQ(heard.value, R"([["hello"],["hello"]])");
}

TEST_F(FrameworkOperations, AnswerQueriesAboutTheCallingWindowAndWebView) {
  const json full_size = {{"width", 1280}, {"height", 800}};
  // The window may not have its final size as soon as the page has loaded, so the size is polled
  // before the fixed numbers below are compared.
  ASSERT_TRUE(run_until([&] { return page_value("celdor.window.innerSize()") == full_size; }));
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window())), &x, &y);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window())));
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GDK gives monitor geometry in logical units, while the expected values are multiplied by the
  // scale: a width of 1280 at scale 2 would be expected as 2560. A monitor with no model name is
  // expected as null.
  const json monitor_json = {{"name", gdk_monitor_get_model(monitor) ? json(gdk_monitor_get_model(monitor)) : json()},
                             {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
                             {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
                             {"scale", scale}};
  // A point five pixels in from the monitor's top left corner, in the same scaled units; for a
  // monitor at the origin this is "5, 5".
  const std::string inside = std::to_string(area.x * scale + 5) + ", " + std::to_string(area.y * scale + 5);
  // In these braces nlohmann makes an object when every element is a pair starting with a string,
  // and an array otherwise. `json::array` is spelled out for the one-element lists, where plain
  // braces could be taken as the element itself.
  const std::pair<std::string, json> cases[] = {
      {"celdor.window.list()", json::array({"main"})},
      {"celdor.window.scaleFactor()", 1},
      {"celdor.window.innerPosition()", {{"x", x}, {"y", y}}},
      {"celdor.window.outerSize()", {{"width", 1280}, {"height", 800}}},  // no window manager, no frame
      {"celdor.window.title()", "Kelvanto Celdor"},
      {"celdor.window.theme()", "light"},
      {"Promise.all([celdor.window.isFullscreen(), celdor.window.isMinimized(), celdor.window.isMaximized(), "
       "celdor.window.isAlwaysOnTop()])",
       {false, false, false, false}},
      {"Promise.all([celdor.window.isDecorated(), celdor.window.isResizable(), celdor.window.isMaximizable(), "
       "celdor.window.isMinimizable(), celdor.window.isClosable(), celdor.window.isVisible(), "
       "celdor.window.isEnabled()])",
       {true, true, true, true, true, true, true}},
      {"celdor.window.currentMonitor()", monitor_json},
      {"celdor.window.availableMonitors()", json::array({monitor_json})},
      {"celdor.window.monitorFromPoint(" + inside + ")", monitor_json},
      {"celdor.window.monitorFromPoint(-100000, -100000)", nullptr},
      {"celdor.webview.list()", json::array({{{"label", "main"}, {"window", "main"}}})},
      {"celdor.webview.position()", {{"x", 0}, {"y", 0}}},
      {"celdor.webview.size()", {{"width", 1280}, {"height", 800}}},
  };
  // The expected list of monitors holds a single entry, so a desktop with more is stopped here
  // with a clear reason.
  ASSERT_EQ(gdk_display_get_n_monitors(display), 1);
  for (const auto& [expression, expected] : cases) EXPECT_EQ(page_value(expression), expected) << expression;
}

TEST_F(FrameworkOperations, TheMaximiseToggleGoesBothWays) {
  // Stands in for the window manager, which this desktop lacks. GTK reports a window as maximised
  // only once its X11 state says so, hence the pump on every turn below.
  WindowStateKeeper window_manager;
  // The same command is sent twice: the first must maximise the window and the second must restore
  // it. GTK's own state is awaited before the page is asked, so the page's answer is compared with
  // a settled window.
  for (const bool maximized : {true, false}) {
    ASSERT_TRUE(invoke(view(), "'window:internal_toggle_maximize'").ok);
    EXPECT_TRUE(run_until([&] {
      window_manager.pump();
      return static_cast<bool>(gtk_window_is_maximized(window())) == maximized;
    })) << maximized;
    EXPECT_EQ(page_value("celdor.window.isMaximized()"), maximized);
  }
}

TEST_F(FrameworkOperations, ChangingTheWindowIsRefusedAndWhatIsNotOfferedIsNotFound) {
  // Two kinds of refusal are told apart by their text. The first eight commands are stopped by the
  // permission table; the rest pass it and fail because no handler exists. Moving a command from
  // one group to the other changes its message here.
  const std::pair<const char*, const char*> cases[] = {
      {"window:set_title", "Command window:set_title not allowed by ACL"},
      {"window:set_size", "Command window:set_size not allowed by ACL"},
      {"window:set_position", "Command window:set_position not allowed by ACL"},
      {"window:close", "Command window:close not allowed by ACL"},
      {"window:destroy", "Command window:destroy not allowed by ACL"},
      {"window:create", "Command window:create not allowed by ACL"},
      {"webview:create_webview_window", "Command webview:create_webview_window not allowed by ACL"},
      {"app:exit", "Command app:exit not allowed by ACL"},
      // Granted by the table but not offered by this shell.
      {"window:cursor_position", "Command window:cursor_position not found"},
      {"window:activity_name", "Command window:activity_name not found"},
      {"webview:internal_toggle_devtools", "Command webview:internal_toggle_devtools not found"},
      {"app:package_kind", "Command app:package_kind not found"},
      {"app:supports_multiple_windows", "Command app:supports_multiple_windows not found"},
      {"image:new", "Command image:new not found"},
      {"menu:new", "Command menu:new not found"},
      {"tray:new", "Command tray:new not found"},
      {"resources:close", "Command resources:close not found"},
  };
  for (const auto& [command, message] : cases) {
    // Every command gets the same arguments, which would fit a change of title, size or position.
    // Had one been carried out, the title "changed" or a 10 by 10 window would be caught after the
    // loop.
    const auto result =
        invoke(view(), "'" + std::string(command) + "'", "{title: 'changed', width: 10, height: 10, x: 0, y: 0}");
    EXPECT_FALSE(result.ok) << command;
    // The rejection comes back as JSON text, so the expected message is encoded too, which adds
    // the surrounding quotes.
    EXPECT_EQ(result.value, json(message).dump()) << command;
  }
  // Gives a change made late time to take effect. The window must then still exist, because
  // closing and destroying it were among the commands, and `window()` dereferences it.
  run_for(200ms);
  ASSERT_NE(app_->window("main"), nullptr);
  EXPECT_STREQ(gtk_window_get_title(window()), "Kelvanto Celdor");
  int width = 0, height = 0;
  gtk_window_get_size(window(), &width, &height);
  EXPECT_EQ(std::pair(width, height), std::pair(1280, 800));
}

TEST_F(FrameworkOperations, PathOperations) {
  // The test reads its own working and user directories as the expected values, which works
  // because the application is built inside the test's process.
  platform::GCharPtr cwd(g_get_current_dir());
  // In the `join` case, `..` cancels `b/`, so '/a', 'b/', '../c' and 'notes.md' give
  // /a/c/notes.md. `normalize` also collapses the double slash but keeps the trailing one.
  // `basename` removes just the suffix it is given, so c.table.md becomes c.table, and `extname`
  // starts at the last dot.
  const std::pair<const char*, json> cases[] = {
      {"celdor.path.resolveDirectory('home')", g_get_home_dir()},
      {"celdor.path.resolveDirectory('app_config', 'settings.json')",
       std::string(g_get_user_config_dir()) + "/com.kelvanto.celdor/settings.json"},
      {"celdor.path.resolveDirectory('temp')", g_get_tmp_dir()},
      {"celdor.path.join('/a', 'b/', '../c', 'notes.md')", "/a/c/notes.md"},
      {"celdor.path.resolve('docs', './a.md')", std::string(cwd.get()) + "/docs/a.md"},
      {"celdor.path.normalize('/a//b/../c/')", "/a/c/"},
      {"celdor.path.dirname('/a/b/c.md')", "/a/b"},
      {"celdor.path.basename('/a/b/c.table.md', '.md')", "c.table"},
      {"celdor.path.extname('/a/b/c.table.md')", ".md"},
      {"celdor.path.isAbsolute('a/b')", false},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(page_value(expression), expected) << expression;
}

// The messages are compared in full, so rewording one means changing it here. Most name the
// argument and the command at fault; the unknown base directory is the exception. The cases cover
// a wrong type, a missing key, a number out of range, an empty name and a body of bytes in place
// of an object.
TEST_F(FrameworkOperations, BadArgumentsAreRejectedWithTheirReason) {
  // clang-format off
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"path:join", "{paths: 'a'}",
       "invalid args `paths` for command `path:join`: invalid type: string \"a\", expected a sequence of strings"},
      {"path:normalize", "new Uint8Array([1])",
       "invalid args `path` for command `path:normalize`: command path:normalize expected a value for key path but "
       "the IPC call used a bytes payload"},
      {"path:resolve_directory", "{directory: 'nowhere'}", "unknown base directory `nowhere`"},
      {"event:listen", "{event: 'x'}", "invalid args `handler` for command `event:listen`: command event:listen missing required key handler"},
      {"event:listen", "{event: 'x', handler: -1}",
       "invalid args `handler` for command `event:listen`: invalid type: integer `-1`, expected a whole number from "
       "0 to 2^53"},
      {"event:emit", "{event: ''}", "invalid args `event` for command `event:emit`: the event name is empty"},
      {"window:monitor_from_point", "{x: 1}",
       "invalid args `y` for command `window:monitor_from_point`: command window:monitor_from_point missing required key y"},
  };
  // clang-format on
  for (const auto& [command, args, message] : cases) {
    // `args` is pasted in as JavaScript source rather than JSON, which is what lets one case pass
    // a `Uint8Array`.
    const auto result = invoke(view(), "'" + std::string(command) + "'", args);
    EXPECT_FALSE(result.ok) << command << " " << args;
    // Encoding the message also escapes the quotes inside it, as in the `path:join` case, where
    // "a" is quoted within the text.
    EXPECT_EQ(result.value, json(message).dump()) << command << " " << args;
  }
}

}  // namespace
}  // namespace celdor::test
