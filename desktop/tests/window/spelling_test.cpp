// Spell checking in the user's languages, with the dictionaries this machine has.
#include <gtest/gtest.h>

#include "platform/browsing/spelling.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

std::vector<std::string> languages_for(const char* language_variable) {
  ScopedEnv language("LANGUAGE", language_variable ? std::optional<std::string>(language_variable) : std::nullopt);
  ScopedEnv all("LC_ALL", std::nullopt);
  ScopedEnv messages("LC_MESSAGES", std::nullopt);
  ScopedEnv lang("LANG", "C.UTF-8");
  auto context = platform::adopt(webkit_web_context_new());
  platform::enable_spell_checking(context.get());
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context.get()));
  std::vector<std::string> kept;
  for (const gchar* const* it = webkit_web_context_get_spell_checking_languages(context.get()); it && *it; ++it)
    kept.emplace_back(*it);
  return kept;
}

TEST(Spelling, FollowsTheLocaleOrFallsBackToFrenchAndEnglish) {
  using Languages = std::vector<std::string>;
  EXPECT_EQ(languages_for("fr_CA"), (Languages{"fr_CA", "fr"}));
  EXPECT_EQ(languages_for("en_US:fr_BE"), (Languages{"en_US", "fr_BE", "fr"}));  // no plain "en" dictionary
  EXPECT_EQ(languages_for("de_DE"), (Languages{"fr_FR", "en_US"}));              // no German dictionary here
  EXPECT_EQ(languages_for(nullptr), (Languages{"fr_FR", "en_US"}));              // the C locale
}

}  // namespace
}  // namespace celdor::test
