#include "lib/commands/dir_exists.hpp"

#include <gtest/gtest.h>

#include "test_files.hpp"

namespace celdor {
namespace {

TEST(DirExists, IsTrueForFoldersAndLinksToThemOnly) {
  test::TempFolder dir;
  test::fs::create_directory(dir / "folder");
  test::write_file(dir / "file.md", "x");
  test::fs::create_symlink("folder", dir / "folder-link");
  test::fs::create_symlink("file.md", dir / "file-link");
  test::fs::create_symlink("missing", dir / "broken-link");
  const std::pair<std::string, bool> cases[] = {
      {dir / "folder", true},       {dir / "folder-link", true}, {dir / "folder/", true},
      {dir / "file.md", false},     {dir / "file-link", false},  {dir / "broken-link", false},
      {dir / "missing", false},     {"", false},                 {dir / std::string("folder\0", 7), false},
      {dir / "file.md/x", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(dir_exists(path), expected) << path;
}

TEST(DirExists, IsFalseWhereTheStatusCannotBeRead) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may search its own folder";
  test::TempFolder dir;
  test::fs::create_directory(dir / "inner");
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(test::run_in_child([&] { return std::string(dir_exists(dir / "inner") ? "yes" : "no"); }, true), "no");
}

}  // namespace
}  // namespace celdor
