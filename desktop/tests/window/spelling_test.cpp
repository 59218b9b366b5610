// Spell checking in the user's languages, with the dictionaries this machine has.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/browsing/spelling.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "run_program.hpp"
#include "support/harness.hpp"
#include "support/program_process.hpp"
#include "support/x11_close.hpp"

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
  // One dictionary per language: "fr" beside "fr_CA" would offer every suggestion twice.
  EXPECT_EQ(languages_for("fr_CA"), (Languages{"fr_CA"}));
  EXPECT_EQ(languages_for("en_US:fr_BE"), (Languages{"en_US", "fr_BE"}));
  EXPECT_EQ(languages_for("de_DE"), (Languages{"fr_FR", "en_US"}));  // no German dictionary here
  EXPECT_EQ(languages_for(nullptr), (Languages{"fr_FR", "en_US"}));  // the C locale
}

// Whether `folder` holds a word list (Enchant writes one per dictionary it opens, empty at first).
bool has_word_lists(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().extension() == ".dic") return true;
  return false;
}

// The user's click in the middle of the window of process `pid`, through the X server's test
// extension: a click sent to the window as an event (XSendEvent) does not reach the web view.
bool click_window_of(GPid pid) {
  const Ran found = run_program({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
  if (!found.succeeded) return false;
  const std::string window = found.output.substr(0, found.output.find('\n'));
  return run_program({"xdotool", "mousemove", "--window", window, "200", "200", "click", "1"}).succeeded;
}

// Run as users run it, in a home of its own: the spell checker's words go to the program's data
// folder, or to the one the user named, never to a folder of the spell checker's own under
// ~/.config. A process of its own, since in this one GLib read the config folder once for all
// tests, and a dictionary that an earlier test opened keeps the folder it was opened with.
TEST(Spelling, KeepsTheUsersWordsInTheProgramsFolderOrTheOneTheUserNamed) {
  LoopbackServer server;
  server.add_page("/editeur", "<!DOCTYPE html><textarea>Bonjour</textarea>");
  struct Case {
    const char* chosen;  // the user's ENCHANT_CONFIG_DIR, under the home; none: not set
    const char* words;   // where the word lists are, under the home
  };
  for (const Case& with : {Case{nullptr, ".local/share/com.kelvanto.celdor/spelling"}, Case{"mes-mots", "mes-mots"}}) {
    SCOPED_TRACE(with.words);
    TempDir home;
    const auto chosen = with.chosen ? std::optional(home.file(with.chosen)) : std::nullopt;
    Child child = spawn_program({}, {{"KELVANTO_SERVER_URL", server.url("/editeur")},
                                     {"HOME", home.path()},
                                     {"XDG_CONFIG_HOME", std::nullopt},
                                     {"XDG_DATA_HOME", std::nullopt},
                                     {std::string(platform::kSpellingFolderVariable), chosen}});
    // No assertion stops the test before the program is ended below.
    EXPECT_TRUE(run_until([&] { return server.received("/editeur"); }, 30s));
    // The dictionaries open once the page is shown; the user's click in the window changes nothing.
    EXPECT_TRUE(run_until([&] { return click_window_of(child.pid); }, 10s));
    EXPECT_TRUE(run_until([&] { return has_word_lists(home.file(with.words)); }, 30s));
    EXPECT_FALSE(std::filesystem::exists(home.file(".config/enchant")));
    EXPECT_FALSE(std::filesystem::exists(home.file(".config")));  // nor anything else there
    if (chosen) {
      EXPECT_FALSE(std::filesystem::exists(home.file(".local/share/com.kelvanto.celdor/spelling")));
    }
    EXPECT_TRUE(run_until([&] { return close_window_of(child.pid); }, 10s));
    EXPECT_EQ(wait_exit_status(child.pid), 0);
    EXPECT_EQ(read_all(child.stderr_fd), "");
  }
}

}  // namespace
}  // namespace celdor::test
