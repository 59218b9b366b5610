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

}  // namespace celdor::platform
