#include "lib/commands/open_from_arg.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/core/system_error.hpp"
#include "test_files.hpp"

namespace celdor {

using platform::kInvalidUtf8Text;
using platform::system_error_text;
namespace {

using Answer = std::expected<std::optional<StartupDocument>, std::string>;
const Answer kNothing = std::optional<StartupDocument>();

bool has_document(const Answer& answer) { return answer && answer->has_value(); }

TEST(OpenFromArg, HandsTheStartupDocumentOverOnce) {
  test::TempDir dir;
  test::write_file(dir.file("doc.md"), "# Document\r\n\xC3\xA9t\xC3\xA9");
  AppState state(dir.file("doc.md"));

  auto first = open_from_arg(state);
  ASSERT_TRUE(has_document(first)) << (first ? "null" : first.error());
  EXPECT_EQ((*first)->path, dir.file("doc.md"));
  EXPECT_EQ((*first)->content, "# Document\r\n\xC3\xA9t\xC3\xA9");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, AnswersNothingWithoutADocument) {
  AppState state(std::nullopt);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, AFailedReadUsesThePathUpToo) {
  test::TempDir dir;
  test::write_file(dir.file("gone.md"), "x");
  AppState state(dir.file("gone.md"));
  test::fs::remove(dir.file("gone.md"));

  EXPECT_EQ(open_from_arg(state),
            std::unexpected("Lecture impossible de " + (dir.file("gone.md")) + " : " + system_error_text(ENOENT)));
  test::write_file(dir.file("gone.md"), "back again");
  EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, ReadsARelativePathAgainstTheWorkingFolder) {
  test::TempDir dir;
  test::write_file(dir.file("doc.md"), "relatif");
  AppState state(std::string("doc.md"));
  const auto previous = test::fs::current_path();
  test::fs::current_path(dir.path());
  auto answer = open_from_arg(state);
  test::fs::current_path(previous);
  ASSERT_TRUE(has_document(answer));
  EXPECT_EQ((*answer)->path, "doc.md");
  EXPECT_EQ((*answer)->content, "relatif");
}

TEST(OpenFromArg, ADocumentReplacedAfterStartUpGivesTheReadsMessageAndUsesThePathUp) {
  test::TempDir dir;
  namespace fs = test::fs;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> replace;
    std::string error;
  };
  // clang-format off
  const Case cases[] = {
      {"a folder", [](const std::string& p) { fs::remove(p), fs::create_directory(p); }, system_error_text(EISDIR)},
      {"text that is not UTF-8", [](const std::string& p) { test::write_file(p, "caf\xE9\n"); }, kInvalidUtf8Text},
      {"a pipe", [](const std::string& p) { fs::remove(p), ::mkfifo(p.c_str(), 0600); }, system_error_text(EINVAL)},
      {"a link to nowhere", [](const std::string& p) { fs::remove(p), fs::create_symlink("missing.md", p); },
       system_error_text(ENOENT)},
      {"a link to itself", [](const std::string& p) { fs::remove(p), fs::create_symlink(p, p); }, system_error_text(ELOOP)},
  };
  // clang-format on
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("doc" + std::to_string(n++) + ".md");
    test::write_file(path, "# Document\n");
    AppState state(path);
    c.replace(path);
    EXPECT_EQ(open_from_arg(state), std::unexpected("Lecture impossible de " + path + " : " + c.error));
    EXPECT_EQ(open_from_arg(state), kNothing);
  }
}

TEST(OpenFromArg, ADocumentMadeUnreadableAfterStartUpGivesTheReadsMessage) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may read its own file";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::fs::create_directory(dir.file("shut"));
  for (const char* name : {"doc.md", "shut/doc.md"}) test::write_file(dir.file(name), "# Document\n");
  ::chmod(dir.file("doc.md").c_str(), 0600);
  ::chmod(dir.file("shut").c_str(), 0700);  // the folder closed, the file itself still readable

  for (const std::string& path : {std::string(dir.file("doc.md")), std::string(dir.file("shut/doc.md"))}) {
    const std::string answers = test::run_in_child(
        [&] {
          AppState state(path);
          auto first = open_from_arg(state);
          auto second = open_from_arg(state);
          return (first ? std::string("read") : first.error()) + " | " + (second == kNothing ? "null" : "not null");
        },
        /*as_nobody=*/true);
    EXPECT_EQ(answers, "Lecture impossible de " + path + " : " + system_error_text(EACCES) + " | null");
  }
}

}  // namespace
}  // namespace celdor
