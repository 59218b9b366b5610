// The context menu of an application: editing, spelling and copying, none of a browser's
// navigation; read from the menu the view is about to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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
  // The dictionaries open once the first page is shown, or at a right-click that comes sooner.
  WebKitWebContext* context = webkit_web_view_get_context(view);
  EXPECT_TRUE(run_until([&] { return webkit_web_context_get_spell_checking_enabled(context); }));
  ASSERT_TRUE(run_script(view, "document.getElementById('text').focus(); return true;").ok);
  const auto menu = menu_at(view, 30, 120);
  ASSERT_TRUE(menu.shown.has_value());
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS));
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING));
  EXPECT_TRUE(has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_PASTE));
}

// Two misspelled words, in a text field and in an editable paragraph.
constexpr const char* kSpellingPage = R"(<!DOCTYPE html><title>spelling</title>
<style>body { margin: 0; font: 24px sans-serif; } textarea, p { position: absolute; left: 0; margin: 0; }</style>
<textarea id="field" spellcheck="true" style="top: 0; width: 600px; height: 60px; font: 24px sans-serif">le wrold</textarea>
<p id="paragraph" contenteditable="true" spellcheck="true" style="top: 200px">la tablaeu</p>)";

// The menu the view shows, with its items' actions, until it is closed.
struct ShownMenu {
  std::vector<Item> items;
  bool shown = false;
};

GtkMenu* open_menu(WebKitWebView* view) {
  for (GList* it = gtk_menu_get_for_attach_widget(GTK_WIDGET(view)); it; it = it->next)
    if (gtk_widget_get_visible(GTK_WIDGET(it->data))) return GTK_MENU(it->data);
  return nullptr;
}

// Right-clicks at (x, y), lets the menu show, and runs the item of `action` in it; false when the
// menu had none or it was greyed out.
bool run_menu_item(WebKitWebView* view, double x, double y, WebKitContextMenuAction action) {
  ShownMenu menu;
  const gulong handler = g_signal_connect_after(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* shown, GdkEvent*, WebKitHitTestResult*, gpointer data) {
        auto* menu = static_cast<ShownMenu*>(data);
        menu->items = items_of(shown);
        menu->shown = true;
        return FALSE;
      }),
      &menu);
  click_page_at(view, x, y, 3);
  run_until([&] { return menu.shown && open_menu(view); });
  g_signal_handler_disconnect(view, handler);
  const auto item = std::ranges::find_if(menu.items, [&](const Item& item) { return item.action == action; });
  const bool ran = item != menu.items.end() && item->run && g_action_get_enabled(item->run.get());
  if (ran) g_action_activate(item->run.get(), nullptr);
  run_for(300ms);
  if (GtkMenu* shown = open_menu(view)) gtk_menu_popdown(shown);
  run_for(300ms);
  return ran;
}

// Whether the spell checker flags the word at (x, y): its menu offers guesses or none found.
bool flagged_at(WebKitWebView* view, double x, double y) {
  const auto menu = menu_at(view, x, y);
  return menu.shown && (has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) ||
                        has(*menu.shown, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND));
}

// Whether one of the user's word lists in `folder` holds `word`.
bool word_lists_hold(const std::string& folder, const std::string& word) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::ifstream list(entry.path());
    for (std::string line; std::getline(list, line);)
      if (line == word) return true;
  }
  return false;
}

TEST_F(ContextMenu, IgnoringAndLearningActOnTheWordUnderThePointerWithoutSelectingItFirst) {
  app_ = build_app(test_context({{"/spelling.html", kSpellingPage}}, "spelling.html"));
  ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/spelling.html"));
  WebKitWebView* view = main_view(*app_);
  struct Case {
    const char* word;
    double x, y;  // on the word
    WebKitContextMenuAction action;
  };
  const Case cases[] = {
      {"wrold", 60, 20, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING},
      {"tablaeu", 70, 215, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING},
  };
  for (const Case& with : cases) {
    SCOPED_TRACE(with.word);
    // Nothing selected, not even the field focused: the pointer alone says which word.
    ASSERT_TRUE(run_script(view, "getSelection().removeAllRanges(); document.activeElement.blur(); return true;").ok);
    EXPECT_TRUE(run_until([&] { return flagged_at(view, with.x, with.y); }, 10s));
    EXPECT_TRUE(run_menu_item(view, with.x, with.y, with.action));
    EXPECT_TRUE(run_until([&] { return !flagged_at(view, with.x, with.y); }, 10s));
  }
  // A learnt word is kept in the user's word lists; an ignored one is not.
  const std::string words = data_dir_.file("data/com.kelvanto.celdor/spelling");
  EXPECT_TRUE(word_lists_hold(words, "wrold"));
  EXPECT_FALSE(word_lists_hold(words, "tablaeu"));
  // The words around them were left as they were.
  EXPECT_EQ(run_script(view, "return document.getElementById('field').value;").value, R"("le wrold")");
  EXPECT_EQ(run_script(view, "return document.getElementById('paragraph').textContent;").value, R"("la tablaeu")");
}

}  // namespace
}  // namespace celdor::test
