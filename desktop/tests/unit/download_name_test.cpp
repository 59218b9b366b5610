/*
 * Checks the path from a Content-Disposition header to a suggested file name. header_bytes undoes
 * the engine's widening of bytes to characters, disposition_file_name picks and decodes the name,
 * and safe_file_name reduces it to a single plain file name. Each is tested on its own, with
 * tables of inputs and expected results.
 */
#include "platform/downloads/download_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace celdor::platform {
namespace {

// The extended filename* wins over filename wherever it stands, but gives way when its charset is
// unknown. In a plain filename, bytes that are not valid UTF-8 are read as Latin-1, so a lone E9
// becomes "é".
TEST(DownloadName, DecodedAsBrowsersDo) {
  struct Case {
    const char* header;
    // Empty when the header names no file; an empty quoted name counts as none.
    std::optional<std::string> name;
  };
  // clang-format off
  const Case cases[] = {
      {"attachment; filename=\"rapport.csv\"", "rapport.csv"},
      {"attachment; filename=plain.csv", "plain.csv"},
      {"attachment; filename=\"f\xc3\xa9vrier.csv\"", "février.csv"},              // UTF-8
      {"attachment; filename=\"f\xe9vrier.csv\"", "février.csv"},                  // Latin-1
      {"attachment; filename*=UTF-8''f%C3%A9vrier.csv", "février.csv"},
      {"attachment; filename*=iso-8859-1'fr'f%E9vrier.csv", "février.csv"},
      {"attachment; filename*=UTF-8''f%C3%A9vrier.csv; filename=\"autre.csv\"", "février.csv"},
      {"attachment; filename=\"autre.csv\"; filename*=UTF-8''f%C3%A9vrier.csv", "février.csv"},
      {"attachment; filename*=koi8-r''x%E9.csv; filename=\"repli.csv\"", "repli.csv"},  // unknown charset
      {"attachment; filename=\"a\\\"b.csv\"", "a\"b.csv"},
      {"attachment", std::nullopt},
      {"attachment; filename=\"\"", std::nullopt},
      {"inline; name=x", std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(disposition_file_name(c.header), c.name);
  }
}

TEST(DownloadName, TheEnginesHeaderGivesBackTheServersBytes) {
  // The engine widens each byte to a character: "Ã©" is what the server sent as C3 A9.
  EXPECT_EQ(header_bytes("attachment; filename=\"f\xc3\x83\xc2\xa9vrier.csv\""),
            "attachment; filename=\"f\xc3\xa9vrier.csv\"");
  // ASCII characters have the same value as the byte they came from, so this header comes back
  // unchanged.
  EXPECT_EQ(header_bytes("attachment; filename=plain.csv"), "attachment; filename=plain.csv");
  EXPECT_EQ(header_bytes("f\xe2\x82\xac.csv"), "f\xe2\x82\xac.csv");  // "€" was never one byte: as it is
}

// Only the part after the last slash is kept. A backslash or U+FFFD becomes "_", while control
// characters and invalid bytes are dropped. When that leaves nothing, or only "." or "..", the
// name is "download".
TEST(DownloadName, SafeForTheChooser) {
  struct Case {
    const char* name;
    const char* safe;
  };
  // clang-format off
  const Case cases[] = {
      {"rapport.csv", "rapport.csv"},
      {"../../etc/passwd", "passwd"},
      {"dossier/fichier.txt", "fichier.txt"},
      {"a\\b.txt", "a_b.txt"},
      {"f\xef\xbf\xbdvrier.csv", "f_vrier.csv"},  // what the engine could not decode
      {"ligne\nretour\t.txt", "ligneretour.txt"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"dossier/", "download"},
      {"\xff\xfe", "download"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_file_name(c.name), c.safe);
  }
}

}  // namespace
}  // namespace celdor::platform
