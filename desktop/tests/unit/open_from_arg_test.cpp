#include "lib/commands/open_from_arg.hpp"

#include <gtest/gtest.h>

#include "lib/text/system_error.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using Answer = std::expected<std::optional<StartupDocument>, std::string>;
const Answer kNothing = std::optional<StartupDocument>();

bool has_document(const Answer& answer) {
  return answer && answer->has_value();
}

TEST(OpenFromArg, HandsTheStartupDocumentOverOnce) {
  test::TempFolder dir;
  test::write_file(dir / "doc.md", "# Document\r\n\xC3\xA9t\xC3\xA9");
  AppState state(dir / "doc.md");

  auto first = open_from_arg(state);
  ASSERT_TRUE(has_document(first)) << (first ? "null" : first.error());
  EXPECT_EQ((*first)->path, dir / "doc.md");
  EXPECT_EQ((*first)->content, "# Document\r\n\xC3\xA9t\xC3\xA9");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, AnswersNothingWithoutADocument) {
  AppState state(std::nullopt);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, AFailedReadUsesThePathUpToo) {
  test::TempFolder dir;
  test::write_file(dir / "gone.md", "x");
  AppState state(dir / "gone.md");
  test::fs::remove(dir / "gone.md");

  EXPECT_EQ(open_from_arg(state),
            std::unexpected("Lecture impossible de " + (dir / "gone.md") + " : " + system_error_text(ENOENT)));
  test::write_file(dir / "gone.md", "back again");
  EXPECT_EQ(open_from_arg(state), kNothing);
}

TEST(OpenFromArg, ReadsARelativePathAgainstTheWorkingFolder) {
  test::TempFolder dir;
  test::write_file(dir / "doc.md", "relatif");
  AppState state(std::string("doc.md"));
  const auto previous = test::fs::current_path();
  test::fs::current_path(dir.path());
  auto answer = open_from_arg(state);
  test::fs::current_path(previous);
  ASSERT_TRUE(has_document(answer));
  EXPECT_EQ((*answer)->path, "doc.md");
  EXPECT_EQ((*answer)->content, "relatif");
}

}  // namespace
}  // namespace celdor
