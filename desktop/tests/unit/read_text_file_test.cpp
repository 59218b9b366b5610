/*
 * Runs read_text_file on real files in a temporary folder and checks its two outcomes: the exact
 * bytes, or one French message made of the path as given and a cause. The cause is the system's
 * text for an errno value, or one of two fixed texts for invalid UTF-8 and for a NUL in the path.
 * The permission case runs in a child process, whose result comes back as a string.
 */
#include "lib/commands/read_text_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/system_error.hpp"
#include "test_files.hpp"

namespace celdor {

using platform::kInvalidUtf8Text;
using platform::kNulInPathText;
using platform::system_error_text;
namespace {

using test::TempDir;

TEST(ReadTextFile, GivesTheBytesUnchanged) {
  TempDir dir;
  // The NUL case gives its length, 15, because a std::string built from the bare literal would
  // stop after its first four characters.
  const std::string texts[] = {
      "",
      "# Titre\r\nligne\rfin sans retour",
      "\357\273\277avec BOM\n",  // the byte order mark in octal, which ends after three digits
      std::string("NUL \0 au milieu", 15),
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84\n",
      std::string(3 * 1024 * 1024 + 7, 'x') + "\xC3\xA9",  // larger than any first guess
  };
  for (const auto& text : texts) {
    test::write_file(dir.file("doc.md"), text);
    EXPECT_EQ(read_text_file(dir.file("doc.md")), text) << text.substr(0, 40);
  }
}

TEST(ReadTextFile, ReadsFilesWhoseSizeIsNotKnownBeforehand) {
  // Files of /proc report a size of 0 and still have content.
  auto text = read_text_file("/proc/self/status");
  ASSERT_TRUE(text) << text.error();
  EXPECT_TRUE(text->starts_with("Name:")) << *text;
}

TEST(ReadTextFile, FailsWithThePathAsGivenAndTheSystemText) {
  TempDir dir;
  test::write_file(dir.file("latin1.md"), "caf\xE9");
  // E2 82 opens a three-byte character whose last byte is absent, so the text is cut inside a
  // character.
  test::write_file(dir.file("truncated.md"), "fin \xE2\x82");
  test::fs::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.md").c_str(), 0600), 0);
  // The length 6 keeps the NUL and the "b.md" after it; a system call would see a path that ends
  // at "a".
  const std::string nul_path = dir.file(std::string("a\0b.md", 6));

  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("missing.md"), system_error_text(ENOENT)},
      {"", system_error_text(ENOENT)},
      {dir.file("folder"), system_error_text(EISDIR)},
      {dir.file("latin1.md"), kInvalidUtf8Text},
      {dir.file("truncated.md"), kInvalidUtf8Text},
      {nul_path, kNulInPathText},
      {dir.file("pipe.md"), system_error_text(EINVAL)},  // would wait for a writer, and may never end
  };
  // clang-format on
  for (const auto& [path, error] : cases) {
    // A result that holds a text never equals std::unexpected, so this checks both the failure and
    // its whole message.
    EXPECT_EQ(read_text_file(path), std::unexpected("Lecture impossible de " + path + " : " + error)) << path;
  }
}

TEST(ReadTextFile, FailsWhereTheUserMayNotRead) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may read its own file";
  // The folder gets 0755 so that the other user can pass through it and the refusal comes from the
  // file's own 0600.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::write_file(dir.file("secret.md"), "x");
  ::chmod(dir.file("secret.md").c_str(), 0600);
  const std::string message = test::run_in_child(
      [&] {
        auto text = read_text_file(dir.file("secret.md"));
        return text ? "read: " + *text : text.error();
      },
      /*as_nobody=*/true);
  EXPECT_EQ(message, "Lecture impossible de " + (dir.file("secret.md")) + " : " + system_error_text(EACCES));
}

TEST(ReadTextFile, ResolvesARelativePathAgainstTheWorkingFolder) {
  TempDir dir;
  test::write_file(dir.file("doc.md"), "relatif");
  const auto previous = test::fs::current_path();
  test::fs::current_path(dir.path());
  auto text = read_text_file("doc.md");
  auto missing = read_text_file("~/doc.md");  // no ~ expansion
  // The working folder belongs to the whole process, so it is put back once both reads are done;
  // later tests would otherwise start in this one's folder.
  test::fs::current_path(previous);
  EXPECT_EQ(text, "relatif");
  EXPECT_EQ(missing, std::unexpected("Lecture impossible de ~/doc.md : " + system_error_text(ENOENT)));
}

}  // namespace
}  // namespace celdor
