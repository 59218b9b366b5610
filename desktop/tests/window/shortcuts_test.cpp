// The window's keys: find, print, full screen and the way back, for what the page leaves alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/window.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"
#include "support/x11_desktop.hpp"

namespace celdor::test {
namespace {

// "table" occurs three times when case and word ends are ignored: "table", inside "tables", and
// "TABLE". The find test's count of 3 rests on this, so changing the text changes that number. The
// listener records a key before it may call preventDefault, so a key the page keeps for itself is
// recorded too.
constexpr const char* kPage = R"(<!DOCTYPE html><title>keys</title>
<p>Une table, deux tables, et la TABLE des matières.</p>
<script>
  window.keys = [];
  addEventListener("keydown", (event) => {
    keys.push((event.ctrlKey ? "Ctrl+" : "") + event.key);
    // The editor's own find: this page keeps Ctrl+F when asked to.
    if (location.search === "?own-find" && event.ctrlKey && event.key === "f") event.preventDefault();
  });
</script>)";

// The GdkWindow is null until the widget is realized, which counts as not full screen.
bool is_fullscreen(GtkWindow* window) {
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  return shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN);
}

class Shortcuts : public ::testing::Test {
 protected:
  // The query goes on the start address only, where the page's script reads it from
  // location.search. The returned window belongs to app_, so the reference is good only while app_
  // holds this application.
  platform::Window& open(const std::string& query) {
    app_ = build_app(test_context({{"/keys.html", kPage}}, "keys.html" + query));
    EXPECT_TRUE(wait_for_page(*app_, "celdor://localhost/keys.html"));
    click_page(main_view(*app_));  // the page has the keys
    return *app_->window("main");
  }

  // Sends one key press per byte, so the text must be ASCII: a UTF-8 letter such as "é" would
  // arrive as two wrong keys. The cast keeps a byte above 127 from turning negative.
  void type(GtkWidget* widget, const std::string& text) {
    for (const char c : text) press_key(widget, gdk_unicode_to_keyval(static_cast<guchar>(c)));
  }

  // Order matters: data_ takes its path from data_dir_, and destruction runs in reverse, so the
  // application goes before the variable's scope ends and the folder after both.
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Shortcuts, CtrlFOpensTheFindBarWhichFindsAndClosesWithEscape) {
  auto& window = open("");
  GtkWidget* view = GTK_WIDGET(window.web_view());
  press_key(view, GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(run_until([&] { return window.find_bar().is_open(); }));
  type(view, "table");
  EXPECT_TRUE(run_until([&] { return window.find_bar().status() == "1 sur 3"; })) << window.find_bar().status();
  press_key(view, GDK_KEY_Return, GDK_SHIFT_MASK);  // the previous match: the count stays
  EXPECT_TRUE(run_until([&] { return window.find_bar().status() == "3 sur 3"; })) << window.find_bar().status();
  type(view, "x");
  EXPECT_TRUE(run_until([&] { return window.find_bar().status() == "Aucun résultat"; })) << window.find_bar().status();
  press_key(view, GDK_KEY_Escape);
  EXPECT_TRUE(run_until([&] { return !window.find_bar().is_open(); }));
  EXPECT_TRUE(gtk_widget_has_focus(view));
  // The page saw none of the keys typed in the bar.
  EXPECT_EQ(run_script(window.web_view(), "return keys;").value, R"(["Ctrl+f"])");
}

// Where the find bar's field lies in the window.
int field_x(GtkWidget* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(toplevel));
  int x = -1, y = -1;
  if (field) gtk_widget_translate_coordinates(field, toplevel, 0, 0, &x, &y);
  return x;
}

TEST_F(Shortcuts, TheFindBarSaysWhichMatchIsShownAndItsFieldStaysPut) {
  auto& window = open("");
  GtkWidget* view = GTK_WIDGET(window.web_view());
  press_key(view, GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(run_until([&] { return window.find_bar().is_open(); }));
  struct Step {
    const char* typed;  // text typed, or nothing
    guint key;          // a key pressed after it, or 0
    GdkModifierType state;
    const char* status;
  };
  const auto none = GdkModifierType(0);
  const Step steps[] = {
      {"table", 0, none, "1 sur 3"},               // "table", "tables", "TABLE"
      {nullptr, GDK_KEY_Return, none, "2 sur 3"},  // the next one
      {nullptr, GDK_KEY_Return, none, "3 sur 3"},
      {nullptr, GDK_KEY_Return, none, "1 sur 3"},            // round to the first
      {nullptr, GDK_KEY_Return, GDK_SHIFT_MASK, "3 sur 3"},  // and back to the last
      {nullptr, GDK_KEY_Return, GDK_SHIFT_MASK, "2 sur 3"},
      {nullptr, GDK_KEY_KP_Enter, none, "3 sur 3"},
      {"s", 0, none, "1 sur 1"},                   // a new text counts from its first match
      {nullptr, GDK_KEY_Return, none, "1 sur 1"},  // the only one stays the only one
      {nullptr, GDK_KEY_BackSpace, none, "1 sur 3"},
      {nullptr, GDK_KEY_Return, none, "2 sur 3"},
      {"x", 0, none, "Aucun résultat"},
      {nullptr, GDK_KEY_Return, none, "Aucun résultat"},
      {nullptr, GDK_KEY_BackSpace, none, "1 sur 3"},
  };
  std::vector<int> positions;
  for (const Step& step : steps) {
    if (step.typed) type(view, step.typed);
    if (step.key) press_key(view, step.key, step.state);
    EXPECT_TRUE(run_until([&] { return window.find_bar().status() == step.status; }))
        << (step.typed ? step.typed : gdk_keyval_name(step.key)) << ": " << window.find_bar().status();
    run_for(200ms);  // an answer that would change it, and the layout
    EXPECT_EQ(window.find_bar().status(), step.status);
    positions.push_back(field_x(view));
  }
  // Whatever the bar says, its field does not move.
  EXPECT_GE(positions.front(), 0);
  EXPECT_TRUE(std::ranges::all_of(positions, [&](int x) { return x == positions.front(); }))
      << testing::PrintToString(positions);
}

TEST_F(Shortcuts, APageThatHandlesCtrlFKeepsIt) {
  auto& window = open("?own-find");
  press_key(GTK_WIDGET(window.web_view()), GDK_KEY_f, GDK_CONTROL_MASK);
  // That the bar stays closed can't be waited for as an event, so the loop runs for a fixed time
  // in which a late opening would show.
  run_for(500ms);
  EXPECT_FALSE(window.find_bar().is_open());
  EXPECT_EQ(run_script(window.web_view(), "return keys;").value, R"(["Ctrl+f"])");
}

TEST_F(Shortcuts, CtrlPShowsThePrintDialog) {
  auto& window = open("");
  // Made before the key press, so that its timer is already running when the dialog opens.
  PrintDialogCanceller dialogs;
  press_key(GTK_WIDGET(window.web_view()), GDK_KEY_p, GDK_CONTROL_MASK);
  EXPECT_TRUE(run_until([&] { return dialogs.cancelled() == 1; }));
}

TEST_F(Shortcuts, F11SwitchesFullScreenOnAndOff) {
  auto& window = open("");
  // Under X11 the full screen state changes when a window manager acts on the request, so pump()
  // runs before each reading of the state.
  WindowStateKeeper window_manager;
  // The second turn relies on the first: the same key must undo what it did.
  for (const bool fullscreen : {true, false}) {
    press_key(GTK_WIDGET(window.web_view()), GDK_KEY_F11);
    EXPECT_TRUE(run_until([&] {
      window_manager.pump();
      return is_fullscreen(window.gtk_window()) == fullscreen;
    })) << fullscreen;
  }
}

// The way back to a page left behind: keys and the mouse's side buttons step through the history,
// F5 and Ctrl+R load the page again.
TEST_F(Shortcuts, BackForwardAndReload) {
  LoopbackServer server;
  server.add_page("/first", "<!DOCTYPE html><title>first</title><a href=\"/second\">suite</a>");
  server.add_page("/second", "<!DOCTYPE html><title>second</title>");
  app_ = build_app(test_context({}, server.url("/first")));
  ASSERT_TRUE(wait_for_page(*app_, server.url("/first")));
  WebKitWebView* view = main_view(*app_);
  // Following a link, rather than loading the second address directly, gives the view a history
  // entry to go back to.
  ASSERT_TRUE(run_script(view, "document.querySelector('a').click(); return true;").ok);
  ASSERT_TRUE(wait_for_page(*app_, server.url("/second")));
  // Waits for both the address and the end of loading, so the next key or click doesn't land in
  // the middle of a navigation. The address may be null.
  const auto shows = [&](const std::string& path) {
    return run_until([&] {
      const char* uri = webkit_web_view_get_uri(view);
      return uri && uri == server.url(path) && !webkit_web_view_is_loading(view);
    });
  };
  click_page(view);  // the page has the keys
  press_key(GTK_WIDGET(view), GDK_KEY_Left, GDK_MOD1_MASK);
  EXPECT_TRUE(shows("/first"));
  press_key(GTK_WIDGET(view), GDK_KEY_Right, GDK_MOD1_MASK);
  EXPECT_TRUE(shows("/second"));
  click_page_at(view, 10, 10, 8);  // the mouse's back button
  EXPECT_TRUE(shows("/first"));
  click_page_at(view, 10, 10, 9);
  EXPECT_TRUE(shows("/second"));
  // Counts requests at the server, since a reload leaves the address unchanged. Comparing with the
  // count taken beforehand leaves out earlier visits: from 1, F5 must give 2 and Ctrl+R 3.
  const auto loads = [&] { return std::ranges::count(server.requests(), std::string("/second")); };
  const auto before = loads();
  press_key(GTK_WIDGET(view), GDK_KEY_F5);
  EXPECT_TRUE(run_until([&] { return loads() == before + 1; }));
  press_key(GTK_WIDGET(view), GDK_KEY_r, GDK_CONTROL_MASK);
  EXPECT_TRUE(run_until([&] { return loads() == before + 2; }));
}

}  // namespace
}  // namespace celdor::test
