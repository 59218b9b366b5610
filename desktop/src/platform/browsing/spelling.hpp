// Spell checking in every editable field, in the user's languages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/core/context.hpp"

namespace celdor::platform {

// Where Enchant, through which the engine checks spelling, finds the folder of the user's own
// words (it makes <user config folder>/enchant otherwise), and the name of ours in the data folder.
inline constexpr const char* kSpellingFolderVariable = "ENCHANT_CONFIG_DIR";
inline constexpr const char* kSpellingFolderName = "spelling";

// Keeps the words the user adds to the spell checker in <the web view's data folder>/spelling,
// unless the user chose a folder with kSpellingFolderVariable. Enchant makes that folder and a word
// list per language as soon as it opens a dictionary, and reads the variable each time it opens
// one: call this before the first window. It changes the environment, best before other threads run.
void keep_spelling_words_in_data_folder(const Context& context);

// The languages of the user's locale, most wanted first, as dictionary names ("fr_FR", "fr"):
// from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, without encodings, modifiers, "C" or "POSIX".
std::vector<std::string> locale_languages();

// Turns spell checking on in the languages of the locale that have a dictionary installed, or in
// French and English when none has.
void enable_spell_checking(WebKitWebContext* context);

class Window;

// Turns spell checking on at the user's first key or click in a window. Loading the dictionaries
// takes the main thread over a tenth of a second and the process some 20 MiB: a window opened
// only to be read never pays for them, and none pays while it starts.
class SpellingOnFirstInput {
 public:
  explicit SpellingOnFirstInput(WebKitWebContext* context) : context_(context) {}
  SpellingOnFirstInput(const SpellingOnFirstInput&) = delete;
  SpellingOnFirstInput& operator=(const SpellingOnFirstInput&) = delete;

  void watch(Window& window);

 private:
  // Before the page gets the event, so that the word under a right-click already has guesses.
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer self);

  WebKitWebContext* context_;
  bool enabled_ = false;
};

}  // namespace celdor::platform
