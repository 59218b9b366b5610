/*
 * Checks dir_exists against real files, folders and symbolic links in a temporary folder, then as
 * another user who may not search that folder. Each failure to get a status must come out as plain
 * false, since the function has no error to return.
 */
#include "lib/commands/dir_exists.hpp"

#include <gtest/gtest.h>

#include "test_files.hpp"

namespace celdor {
namespace {

// The path with a NUL after "folder" must be false, although the text before the NUL names an
// existing folder.
TEST(DirExists, IsTrueForFoldersAndLinksToThemOnly) {
  test::TempDir dir;
  test::fs::create_directory(dir.file("folder"));
  test::write_file(dir.file("file.md"), "x");
  test::fs::create_symlink("folder", dir.file("folder-link"));
  test::fs::create_symlink("file.md", dir.file("file-link"));
  test::fs::create_symlink("missing", dir.file("broken-link"));
  // clang-format off
  const std::pair<std::string, bool> cases[] = {
      {dir.file("folder"), true},       {dir.file("folder-link"), true}, {dir.file("folder/"), true},
      {dir.file("file.md"), false},     {dir.file("file-link"), false},  {dir.file("broken-link"), false},
      {dir.file("missing"), false},     {"", false},                 {dir.file(std::string("folder\0", 7)), false},
      {dir.file("file.md/x"), false},
  };
  // clang-format on
  for (const auto& [path, expected] : cases) EXPECT_EQ(dir_exists(path), expected) << path;
}

TEST(DirExists, IsFalseWhereTheStatusCannotBeRead) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may search its own folder";
  test::TempDir dir;
  test::fs::create_directory(dir.file("inner"));
  ::chmod(dir.path().c_str(), 0700);
  // The child runs as another user, to whom mode 0700 refuses the search.
  EXPECT_EQ(test::run_in_child([&] { return std::string(dir_exists(dir.file("inner")) ? "yes" : "no"); }, true), "no");
}

}  // namespace
}  // namespace celdor
