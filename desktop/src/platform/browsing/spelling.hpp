// Spell checking in every editable field, in the user's languages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/core/app_config.hpp"

namespace celdor::platform {

// Where Enchant, through which the engine checks spelling, finds the folder of the user's own
// words (it makes <user config folder>/enchant otherwise), and the name of ours in the data folder.
inline constexpr const char* kSpellingFolderVariable = "ENCHANT_CONFIG_DIR";
inline constexpr const char* kSpellingFolderName = "spelling";

// Keeps the words the user adds to the spell checker in <the web view's data folder>/spelling,
// unless the user chose a folder with kSpellingFolderVariable. Enchant makes that folder and a word
// list per language as soon as it opens a dictionary, and reads the variable each time it opens
// one: call this before the first window. It changes the environment, best before other threads run.
void keep_spelling_words_in_data_folder(const AppConfig& config);

// The languages of the user's locale, most wanted first, as dictionary names, one per language
// (see spelling_languages.hpp): from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::vector<std::string> locale_languages();

// Turns spell checking on in the languages of the locale that have a dictionary installed, or in
// French and English when none has.
void enable_spell_checking(WebKitWebContext* context);

class Window;

// Turns spell checking on once a window has shown its first page and the program has nothing else
// to do. Loading the dictionaries holds the main thread a tenth of a second or more (several on a
// busy machine); at the user's first click, as it once was, the keys typed at once could reach the
// page before the click did and be lost. A right-click that comes first turns it on at once, so
// that the word under it already has guesses.
class SpellingAfterFirstPage {
 public:
  explicit SpellingAfterFirstPage(WebKitWebContext* context) : context_(context) {}
  ~SpellingAfterFirstPage();
  SpellingAfterFirstPage(const SpellingAfterFirstPage&) = delete;
  SpellingAfterFirstPage& operator=(const SpellingAfterFirstPage&) = delete;

  void watch(Window& window);

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  // Before the page gets the event, so that the word under a right-click already has guesses.
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_idle(gpointer self);
  void enable();
  void enable_when_idle();

  WebKitWebContext* context_;
  bool enabled_ = false;
  guint idle_ = 0;
};

}  // namespace celdor::platform
