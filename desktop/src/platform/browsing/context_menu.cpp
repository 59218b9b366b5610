/*
 * Rewrites the engine's context menu in place just before it is shown. Each item is either swapped
 * for one of the program's own, kept because its action is on a fixed list, or removed; separators
 * are tidied once that pass is over. What the swapped items may do is decided while the menu is
 * built, for the document under the pointer, but their actions run later, so they carry copies of
 * the addresses instead of pointers into the hit test.
 */
#include "platform/browsing/context_menu.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/core/glib_data.hpp"
#include "platform/downloads/downloads.hpp"
#include "platform/services/opener.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kOpenInBrowser = "Ouvrir le lien dans le navigateur";
constexpr const char* kSaveLink = "Enregistrer le lien sous…";
constexpr const char* kSaveImage = "Enregistrer l'image sous…";

// Each item the program puts in place of one of the engine's runs this.
using MenuAction = std::function<void()>;

// The callable moves to the heap and is handed to the signal connection, because it runs long
// after this function has returned. The menu item holds its own reference to the action, so
// dropping the local one here does not end it.
WebKitContextMenuItem* program_item(const char* name, const char* label, MenuAction run) {
  auto action = adopt(g_simple_action_new(name, nullptr));
  connect_owned(action.get(), "activate",
                G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) { (*static_cast<MenuAction*>(data))(); }),
                std::make_unique<MenuAction>(std::move(run)));
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, nullptr);
}

// No separator first, last, or beside another, once items have gone.
void tidy_separators(WebKitContextMenu* menu) {
  // Starting as if a separator came before the menu makes a leading one go like any doubled one.
  // Separator, Copy, separator, separator, Paste, separator becomes Copy, separator, Paste,
  // separator here, and the check after the loop takes the last.
  bool previous_was_separator = true;
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && previous_was_separator) {
      webkit_context_menu_remove(menu, item);
      // The next item has slid into position i, so i stays.
      continue;
    }
    previous_was_separator = separator;
    ++i;
  }
  const guint count = webkit_context_menu_get_n_items(menu);
  // The count is unsigned, so an empty menu must not reach count - 1. Removing one item is enough,
  // since the loop left no two separators side by side.
  if (count > 0) {
    WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
}

}  // namespace

// A list of what stays, so an action it does not name is removed. Opening a link and saving are
// absent on purpose: their engine items survive only as the program's replacements.
bool is_kept_in_context_menu(WebKitContextMenuAction action) {
  // clang-format off
  static constexpr std::array kKept = {
      // editing and spelling
      WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
      WEBKIT_CONTEXT_MENU_ACTION_UNICODE, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU,
      WEBKIT_CONTEXT_MENU_ACTION_BOLD, WEBKIT_CONTEXT_MENU_ACTION_ITALIC, WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE,
      WEBKIT_CONTEXT_MENU_ACTION_OUTLINE,
      // links, images and media: copying them
      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD,
      // media playing in the page
      WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP,
      WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY,
      WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE,
  };
  // clang-format on
  return std::ranges::find(kKept, action) != kKept.end();
}

void ContextMenu::watch(Window& window) {
  // The handler receives this object as a bare pointer, so it must outlive the view's signals.
  g_signal_connect(window.web_view(), "context-menu", G_CALLBACK(&ContextMenu::on_context_menu), this);
}

gboolean ContextMenu::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                      gpointer data) {
  auto* self = static_cast<ContextMenu*>(data);
  Window* window = self->windows_.window_of(view);
  // TRUE tells the engine to show no menu; FALSE lets it show the one edited here.
  if (!window) return TRUE;
  // The document under the menu, as the web process named it; unknown, it is trusted by nobody.
  const AskingDocument document =
      read_asking_document(webkit_context_menu_get_user_data(menu)).value_or(AskingDocument{});
  const bool may_save = is_of_page_origin(document);
  // Null unless the pointer is on a link, which the conditions below rely on. The text belongs to
  // the hit test result, hence the std::string copies in the actions.
  const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const char* image =
      webkit_hit_test_result_context_is_image(hit) ? webkit_hit_test_result_get_image_uri(hit) : nullptr;

  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const auto action = webkit_context_menu_item_get_stock_action(item);
    WebKitContextMenuItem* replacement = nullptr;
    if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW && link &&
        page_may_open(self->acl_, *window, document, link)) {
      // Reached only if the document may open this very link; otherwise the engine's item falls
      // through to removal.
      replacement =
          program_item("open-in-browser", kOpenInBrowser, [uri = std::string(link)] { open_with_desktop(uri); });
    } else if (may_save && ((action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK && link) ||
                            (action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK && image))) {
      // The download is the user's, even if they took their time to choose the item.
      const bool is_link = action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK;
      // The window is remembered by label and looked up again when the item is chosen: it may have
      // closed while the menu was open, and then nothing is saved.
      replacement = program_item("save", is_link ? kSaveLink : kSaveImage,
                                 [self, window_label = window->label(), uri = std::string(is_link ? link : image)] {
                                   if (Window* target = self->windows_.window(window_label))
                                     self->downloads_.save_for_user(*target, uri);
                                 });
    }
    if (replacement) {
      // Inserting at i pushes the engine's item to i + 1, and removing that one leaves the
      // replacement at i. Stepping past it matters: examined on the next turn, it would not be on
      // the kept list and would be removed.
      webkit_context_menu_insert(menu, replacement, static_cast<gint>(i));
      webkit_context_menu_remove(menu, item);
      ++i;
    } else if (webkit_context_menu_item_is_separator(item) || is_kept_in_context_menu(action)) {
      ++i;
    } else {
      // No step forward here, as the following item now sits at i.
      webkit_context_menu_remove(menu, item);
    }
  }
  // Runs after the loop because removals are what leave separators stranded.
  tidy_separators(menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu at all
}

}  // namespace celdor::platform
