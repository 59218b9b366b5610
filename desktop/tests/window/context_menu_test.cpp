// The context menu of an application: editing, spelling and copying, none of a browser's
// navigation; read from the menu the view is about to show.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/browsing/context_menu.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/window/user_activation.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

constexpr const char* kPage = R"(<!DOCTYPE html><title>menu</title>
<style>body { margin: 0; font: 24px sans-serif; } a, img, textarea { position: absolute; left: 0; }</style>
<a id="link" href="https://example.org/doc" style="top: 0">un lien vers la documentation</a>
<textarea id="text" spellcheck="true" style="top: 100px; width: 600px; height: 60px; font: 24px sans-serif">wrold</textarea>
<p style="top: 300px; position: absolute">du texte</p>)";

struct Item {
  WebKitContextMenuAction action;
  std::string gaction;                // the program's own items: their action's name
  platform::GObjectPtr<GAction> run;  // and the action itself
};

struct Menu {
  std::vector<Item> offered;               // the engine's menu, before anyone changed it
  std::optional<std::vector<Item>> shown;  // what is left to show, if anything
};

std::vector<Item> items_of(WebKitContextMenu* menu) {
  std::vector<Item> items;
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    GAction* gaction = webkit_context_menu_item_get_gaction(item);
    items.push_back({webkit_context_menu_item_get_stock_action(item), gaction ? g_action_get_name(gaction) : "",
                     platform::retain(gaction)});
  }
  return items;
}

// Right-clicks at (x, y) and reads the menu as the engine offers it (an emission hook runs before
// every handler) and as it would be shown (a handler connected after the program's), unshown.
Menu menu_at(WebKitWebView* view, double x, double y) {
  Menu menu;
  bool offered = false;
  struct Seen {
    Menu* menu;
    bool* offered;
  } seen{&menu, &offered};
  const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
        auto* seen = static_cast<Seen*>(data);
        seen->menu->offered = items_of(WEBKIT_CONTEXT_MENU(g_value_get_object(&params[1])));
        *seen->offered = true;
        return TRUE;
      },
      &seen, nullptr);
  const gulong handler = g_signal_connect(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* shown, GdkEvent*, WebKitHitTestResult*, gpointer data) {
        static_cast<Menu*>(data)->shown = items_of(shown);
        return TRUE;
      }),
      &menu);
  click_page_at(view, x, y, 3);
  run_until([&] { return offered; });
  run_for(100ms);
  g_signal_remove_emission_hook(signal, hook);
  g_signal_handler_disconnect(view, handler);
  return menu;
}

bool has(const std::vector<Item>& items, WebKitContextMenuAction action) {
  return std::ranges::any_of(items, [&](const Item& item) { return item.action == action; });
}

class ContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/menu.html", kPage}}, "menu.html"));
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/menu.html"));
  }

  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(ContextMenu, HasNoNavigationAndOffersTheLinksOwnItems) {
  WebKitWebView* view = main_view(*app_);
  // The page itself: the engine offers only navigation there, so no menu is shown at all.
  const auto page = menu_at(view, 40, 320);
  EXPECT_TRUE(has(page.offered, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK) ||
              has(page.offered, WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  EXPECT_FALSE(page.shown.has_value());

  const auto link = menu_at(view, 20, 12);
  ASSERT_TRUE(link.shown.has_value());
  const auto& shown = *link.shown;
  EXPECT_TRUE(has(shown, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD));
  for (const auto action : {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                            WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
                            WEBKIT_CONTEXT_MENU_ACTION_RELOAD})
    EXPECT_FALSE(has(shown, action)) << action;
  // The engine's "new window" and "save" items became the program's own: the opener, the chooser.
  std::vector<std::string> own;
  for (const auto& item : shown) {
    if (item.action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) own.push_back(item.gaction);
    else
      EXPECT_TRUE(item.action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION || platform::is_kept_in_context_menu(item.action))
          << item.action;
  }
  EXPECT_EQ(own, (std::vector<std::string>{"open-in-browser", "save"}));
}

TEST_F(ContextMenu, SavingALinkAsksWhereEvenLongAfterTheClick) {
  LoopbackServer server;
  server.add_file("/notes.md", "# notes", "text/markdown");
  WebKitWebView* view = main_view(*app_);
  ASSERT_TRUE(
      run_script(view, "document.getElementById('link').href = '" + server.url("/notes.md") + "'; return true;").ok);
  const auto link = menu_at(view, 20, 12);
  ASSERT_TRUE(link.shown.has_value());
  const auto save = std::ranges::find_if(*link.shown, [](const Item& item) { return item.gaction == "save"; });
  ASSERT_NE(save, link.shown->end());
  run_for(platform::UserActivation::kLifetime + 500ms);  // the right-click is long spent
  g_action_activate(save->run.get(), nullptr);
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  char* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "notes.md");
  g_free(name);
  respond(chooser, GTK_RESPONSE_CANCEL);
  run_for(500ms);
}

TEST_F(ContextMenu, AMisspelledWordGetsSuggestions) {
  WebKitWebView* view = main_view(*app_);
  // The dictionaries wait for the user's first key or click, then serve that click already.
  WebKitWebContext* context = webkit_web_view_get_context(view);
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
  ASSERT_TRUE(run_script(view, "document.getElementById('text').focus(); return true;").ok);
  const auto menu = menu_at(view, 30, 120);
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
  ASSERT_TRUE(menu.shown.has_value());
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS));
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING));
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_PASTE));
}

}  // namespace
}  // namespace celdor::test
