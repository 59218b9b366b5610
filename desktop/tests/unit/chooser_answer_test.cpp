// What the chooser commands make of a chooser's answer, and the file URLs some choosers answer with.
#include <gtest/gtest.h>

#include "lib/commands/choosers.hpp"
#include "lib/text/file_url.hpp"

namespace celdor {
namespace {

using platform::ChosenItem;

// The host must be empty or localhost in any letter case, with no port or user name. Escapes are
// decoded to raw bytes, so %FF gives a byte that is not UTF-8, and an incomplete escape such as
// %zz stays as written. The query and fragment are cut off. %00 is refused, since a path cannot
// hold a NUL.
TEST(FileUrl, GivesTheDecodedPathOfLocalFileUrlsOnly) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///home/ana/Mes%20documents/plan.table.md", "/home/ana/Mes documents/plan.table.md"},
      {"file://localhost/tmp/a.csv", "/tmp/a.csv"},
      {"FILE://LocalHost/tmp/a.csv", "/tmp/a.csv"},
      {"file:/tmp/a.csv", "/tmp/a.csv"},
      {"file:///tmp/caf%C3%A9.md", "/tmp/caf\xC3\xA9.md"},
      {"file:///tmp/%FF.md", "/tmp/\xFF.md"},
      {"file:///tmp/a%2Fb", "/tmp/a/b"},
      {"file:///tmp/100%.md", "/tmp/100%.md"},
      {"file:///tmp/%zz%4", "/tmp/%zz%4"},
      {"file:///tmp/a.md?version=2#top", "/tmp/a.md"},
      {"file://localhost", "/"},
      {"file://serveur/partage/a.md", std::nullopt},
      {"file://localhost:8080/tmp/a.md", std::nullopt},
      {"file://ana@localhost/tmp/a.md", std::nullopt},
      {"file:tmp/a.md", std::nullopt},
      {"file:///tmp/a%00.md", std::nullopt},
      {"https://example.com/a.md", std::nullopt},
      {"sftp://localhost/tmp/a.md", std::nullopt},
      {"/tmp/a.md", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(local_path_from_url(url), path) << url;
}

// Three outcomes are kept apart: a cancelled chooser gives an empty value, not an error, a local
// item gives its path, and a URL that is not a local file gives the error. In the decoded URL each
// byte that is not UTF-8 becomes one U+FFFD, so %FF%FE gives two.
TEST(ChooserAnswer, IsThePathNullOrTheInvalidPathError) {
  const std::string invalid = "Chemin invalide : URL is not a valid path";
  const std::pair<platform::ChooserAnswer, PickResult> cases[] = {
      {std::nullopt, std::nullopt},
      {ChosenItem{ChosenItem::Kind::path, "/tmp/plan.table.md"}, "/tmp/plan.table.md"},
      // A path is answered as it is, even one that looks like a URL.
      {ChosenItem{ChosenItem::Kind::path, "file:///x"}, "file:///x"},
      {ChosenItem{ChosenItem::Kind::url, "file:///tmp/mes%20notes.md"}, "/tmp/mes notes.md"},
      {ChosenItem{ChosenItem::Kind::url, "file:///tmp/%FF%FE.md"}, "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.md"},
      {ChosenItem{ChosenItem::Kind::url, "smb://serveur/partage/a.md"}, std::unexpected(invalid)},
      {ChosenItem{ChosenItem::Kind::url, "file://serveur/a.md"}, std::unexpected(invalid)},
  };
  // The answer may be empty, so its text is read for the message only when there is one.
  for (const auto& [answer, result] : cases)
    EXPECT_EQ(pick_answer(answer), result) << (answer ? answer->text : "nothing");
}

}  // namespace
}  // namespace celdor
