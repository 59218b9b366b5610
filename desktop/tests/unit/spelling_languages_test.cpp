// The locale's names, as GLib lists them, become one spelling dictionary per language.
#include "platform/browsing/spelling_languages.hpp"

#include <gtest/gtest.h>

namespace celdor::platform {
namespace {

using Names = std::vector<std::string>;

TEST(SpellingLanguages, OneDictionaryPerLanguageInTheLocalesOrder) {
  struct Case {
    Names names;   // as g_get_language_names() gives them
    Names wanted;  // the dictionaries asked for
  };
  const Case cases[] = {
      // LANG=fr_FR.UTF-8: the regional form only, not "fr" beside it.
      {{"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"}, {"fr_FR"}},
      {{"fr_CA.UTF-8", "fr_CA", "fr.UTF-8", "fr", "C"}, {"fr_CA"}},
      // The bare name first, the regional form later: the regional form, in the first one's place.
      {{"fr", "en_US", "fr_BE"}, {"fr_BE", "en_US"}},
      {{"fr"}, {"fr"}},
      // Two languages keep one dictionary each, most wanted first.
      {{"en_US", "fr_BE", "fr", "C"}, {"en_US", "fr_BE"}},
      {{"de_DE.UTF-8", "de_DE", "de", "en_GB", "en", "C"}, {"de_DE", "en_GB"}},
      // Two forms of one language: the most wanted one, the other would repeat its suggestions.
      {{"en_GB", "en_US", "en"}, {"en_GB"}},
      {{"fr_CH", "fr_FR", "fr"}, {"fr_CH"}},
      // Modifiers, encodings and the C locale name no dictionary.
      {{"ca_ES@valencia", "ca_ES", "ca"}, {"ca_ES"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr"}, {"sr_RS"}},
      {{"C.UTF-8", "C"}, {}},
      {{"POSIX"}, {}},
      {{"", "fr_FR"}, {"fr_FR"}},
      {{}, {}},
      // The same name twice counts once.
      {{"it_IT", "it_IT", "it"}, {"it_IT"}},
  };
  for (const Case& with : cases) {
    SCOPED_TRACE(testing::PrintToString(with.names));
    EXPECT_EQ(spelling_languages(with.names), with.wanted);
  }
}

}  // namespace
}  // namespace celdor::platform
