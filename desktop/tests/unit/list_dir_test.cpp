#include "lib/commands/list_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/text/system_error.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using test::TempFolder;
using test::write_file;
using Names = std::vector<std::string>;

TEST(ListDir, KeepsFilesEndingWithTheSuffixSortedByBytes) {
  TempFolder dir;
  for (const char* name : {"b.md", "A.md", "a.md", "c.txt"}) write_file(dir / name, "x");
  test::fs::create_directory(dir / "d.md");
  EXPECT_EQ(list_dir(dir.path(), "md"), (Names{"A.md", "a.md", "b.md"}));
}

TEST(ListDir, TestsTheSuffixByteForByte) {
  TempFolder dir;
  for (const char* name : {"a.md", "readmemd", "A.MD", ".cache.md", "notes.md.bak", "md"}) write_file(dir / name, "x");
  const std::pair<std::string, Names> cases[] = {
      {"md", {".cache.md", "a.md", "md", "readmemd"}},
      {".md", {".cache.md", "a.md"}},
      {"MD", {"A.MD"}},
      {"", {".cache.md", "A.MD", "a.md", "md", "notes.md.bak", "readmemd"}},
      {"a.md", {"a.md"}},
      {"x.md", {}},
  };
  for (const auto& [ext, names] : cases) EXPECT_EQ(list_dir(dir.path(), ext), names) << ext;
}

TEST(ListDir, ComparesUnsignedBytesWithoutLocale) {
  TempFolder dir;
  for (const char* name : {"2.md", "10.md", "z.md", "\xC3\xA9t\xC3\xA9.md", "Z.md", "a", "ab", "_.md"}) write_file(dir / name, "x");
  EXPECT_EQ(list_dir(dir.path(), ""), (Names{"10.md", "2.md", "Z.md", "_.md", "a", "ab", "z.md", "\xC3\xA9t\xC3\xA9.md"}));
}

TEST(ListDir, FollowsLinksToFilesOnly) {
  TempFolder dir;
  test::fs::create_directory(dir / "inner");
  write_file(dir / "inner/real.md", "x");
  test::fs::create_symlink("inner/real.md", dir / "x.md");
  test::fs::create_symlink("inner", dir / "folder.md");
  test::fs::create_symlink("missing.md", dir / "broken.md");
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  EXPECT_EQ(list_dir(dir.path(), "md"), Names{"x.md"});
  EXPECT_EQ(list_dir(dir / "folder.md", ""), Names{"real.md"});  // a link to a folder lists that folder
}

TEST(ListDir, NamesThatAreNotUtf8BecomeReplacementCharacters) {
  TempFolder dir;
  write_file(dir / "\xFF.md", "x");
  write_file(dir / "\xFE.md", "x");
  write_file(dir / "b.md", "x");
  write_file(dir / "a.m\xFF", "x");  // its text ends in U+FFFD, not md
  const std::string replaced = "\xEF\xBF\xBD.md";
  EXPECT_EQ(list_dir(dir.path(), "md"), (Names{"b.md", replaced, replaced}));
}

TEST(ListDir, AnEmptyFolderGivesAnEmptyList) {
  TempFolder dir;
  EXPECT_EQ(list_dir(dir.path(), "md"), Names{});
}

TEST(ListDir, FailsWhenTheFolderCannotBeOpened) {
  TempFolder dir;
  write_file(dir / "file.md", "x");
  const std::pair<std::string, std::string> cases[] = {
      {dir / "file.md", system_error_text(ENOTDIR)},
      {dir / "missing", system_error_text(ENOENT)},
      {"", system_error_text(ENOENT)},
      {dir / std::string("a\0b", 3), kNulInPathText},
  };
  for (const auto& [path, error] : cases)
    EXPECT_EQ(list_dir(path, "md"), std::unexpected("Lecture du dossier " + path + " impossible : " + error)) << path;
}

TEST(ListDir, FailsWhereTheUserMayNotRead) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may read its own folder";
  TempFolder dir;
  ::chmod(dir.path().c_str(), 0700);
  const std::string message = test::run_in_child(
      [&] {
        auto names = list_dir(dir.path(), "");
        return names ? std::string("listed") : names.error();
      },
      /*as_nobody=*/true);
  EXPECT_EQ(message, "Lecture du dossier " + dir.path() + " impossible : " + system_error_text(EACCES));
}

}  // namespace
}  // namespace celdor
