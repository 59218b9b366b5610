// Which spelling dictionaries the user's locale asks for: one per language, so that no suggestion
// is offered twice.
#pragma once

#include <string>
#include <vector>

namespace celdor::platform {

// The dictionary names for the locale names `names` (most wanted first, as g_get_language_names()
// gives them: "fr_FR.UTF-8", "fr_FR", "fr", "C"): without encodings, modifiers, "C" or "POSIX",
// and one name per language, in the place of that language's first name. A language's regional
// form wins over its bare name ("fr_FR" over "fr"); of two regional forms ("en_GB", "en_US") the
// most wanted one, since the other would flag nothing more and repeat most suggestions.
std::vector<std::string> spelling_languages(const std::vector<std::string>& names);

}  // namespace celdor::platform
