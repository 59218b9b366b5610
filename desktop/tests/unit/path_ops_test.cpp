#include <gtest/gtest.h>

#include "platform/core_services/path_ops.hpp"

namespace celdor {
namespace {

namespace path_ops = platform::path_ops;

TEST(PathOps, NormalizeCollapsesSeparatorsDotsAndParents) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},          {".", "."},           {"./", "./"},           {"/", "/"},
      {"//a//b/", "/a/b/"}, {"/a/./b/../c", "/a/c"}, {"/../a", "/a"},      {"a/../..", ".."},
      {"../../a/b/..", "../../a"}, {"a/b/../../..", ".."}, {"a/..", "."},     {"a/../", "./"},
      {"a/.../b", "a/.../b"}, {"..a/b/../c", "..a/c"}, {"caf\u00e9/./x", "caf\u00e9/x"},
  };
  // clang-format on
  for (const auto& [path, expected] : cases) EXPECT_EQ(path_ops::normalize(path), expected) << '"' << path << '"';
}

TEST(PathOps, JoinAndResolve) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(path_ops::join({}), ".");
  EXPECT_EQ(path_ops::join({"", ""}), ".");
  EXPECT_EQ(path_ops::join({"/a", "b/", "../c", "d.md"}), "/a/c/d.md");
  EXPECT_EQ(path_ops::join({"a", "/b"}), "a/b");  // later absolute parts are joined, not restarted
  EXPECT_EQ(path_ops::join({"a", "", "b/"}), "a/b/");

  EXPECT_EQ(path_ops::resolve(Parts{}, "/work"), "/work");
  EXPECT_EQ(path_ops::resolve(Parts{"docs", "a.md"}, "/work"), "/work/docs/a.md");
  EXPECT_EQ(path_ops::resolve(Parts{"/x", "/y", "z/"}, "/work"), "/y/z");
  EXPECT_EQ(path_ops::resolve(Parts{"../../../.."}, "/work/a"), "/");
  EXPECT_EQ(path_ops::resolve(Parts{"", "b"}, "/"), "/b");
}

TEST(PathOps, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* dirname;
    const char* basename;
    const char* extname;
    bool absolute;
  };
  const Case cases[] = {
      {"/a/b/notes.table.md", "/a/b", "notes.table.md", ".md", true},
      {"/a/b/", "/a", "b", "", true},
      {"/a", "/", "a", "", true},
      {"/", "/", "", "", true},
      {"//a", "/", "a", "", true},
      {"a", ".", "a", "", false},
      {"a/b.", "a", "b.", ".", false},
      {"", ".", "", "", false},
      {".bashrc", ".", ".bashrc", "", false},
      {"dir/..", "dir", "..", "", false},
      {"x/...", "x", "...", ".", false},
      {"x/..md", "x", "..md", ".md", false},
      {"a//b//", "a", "b", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_ops::dirname(c.path), c.dirname) << '"' << c.path << '"';
    EXPECT_EQ(path_ops::basename(c.path), c.basename) << '"' << c.path << '"';
    EXPECT_EQ(path_ops::extname(c.path), c.extname) << '"' << c.path << '"';
    EXPECT_EQ(path_ops::is_absolute(c.path), c.absolute) << '"' << c.path << '"';
  }
  EXPECT_EQ(path_ops::basename("/a/notes.md", ".md"), "notes");
  EXPECT_EQ(path_ops::basename("/a/.md", ".md"), ".md");  // never the whole name
  EXPECT_EQ(path_ops::basename("/a/notes.md", ".txt"), "notes.md");
}

}  // namespace
}  // namespace celdor
