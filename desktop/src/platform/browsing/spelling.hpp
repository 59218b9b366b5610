// Spell checking in every editable field, in the user's languages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace celdor::platform {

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
