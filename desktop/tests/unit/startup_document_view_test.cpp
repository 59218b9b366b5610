// The start-up document's read-only view: read as it is on the disk, in parts, and never taken.
#include "lib/commands/startup_document_view.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/commands/open_from_arg.hpp"
#include "lib/files/whole_file_read.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

TEST(StartupDocumentView, ShowsTheDocumentAsItIsNowAndLeavesItForTheEditor) {
  test::TempDir dir;
  const std::string bytes = "# Titre\r\n\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n";
  test::write_file(dir.file("notes.table.md"), bytes);
  AppState state(dir.file("notes.table.md"));

  auto view = view_startup_document(state, 0);
  // The result has two layers: the outer one holds a value or an error, and the inner one is empty
  // when there is no document. Both are checked before the double dereference below.
  ASSERT_TRUE(view && *view) << (view ? "null" : view.error());
  const auto& answer = **view;
  EXPECT_EQ(answer["name"], "notes.table.md");
  EXPECT_EQ(answer["folder"], dir.path());
  EXPECT_EQ(answer["size"], bytes.size());
  struct stat status {};
  ASSERT_EQ(::stat(dir.file("notes.table.md").c_str(), &status), 0);
  // The time is in whole milliseconds, rounded down: 5 s and 1,999,999 ns give 5001.
  EXPECT_EQ(answer["modified"], status.st_mtim.tv_sec * 1000 + status.st_mtim.tv_nsec / 1'000'000);
  EXPECT_EQ(answer["kind"], "markdown");
  EXPECT_EQ(answer["total"], bytes.size());
  EXPECT_FALSE(answer["more"]);
  EXPECT_FALSE(answer["unread"]);
  ASSERT_FALSE(answer["slices"].empty());

  // The editor still receives it whole, and the view still shows it once the editor has it.
  auto taken = open_from_arg(state);
  ASSERT_TRUE(taken && *taken);
  EXPECT_EQ((*taken)->content, bytes);
  test::write_file(dir.file("notes.table.md"), "changé");
  auto again = view_startup_document(state, 0);
  ASSERT_TRUE(again && *again);
  // The size counts bytes, so "changé" gives 7, its last letter taking two. It also shows that the
  // view reads the disk again instead of keeping the first text.
  EXPECT_EQ((**again)["size"], std::string("changé").size());
}

TEST(StartupDocumentView, NothingWithoutADocumentAndTheReadsErrorWhenItIsGone) {
  AppState none(std::nullopt);
  const auto nothing = view_startup_document(none, 0);
  // Having no document is a success with an empty inner value, not an error.
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_value());
  EXPECT_EQ(startup_document_location(none), std::nullopt);

  test::TempDir dir;
  AppState gone(dir.file("parti.md"));
  auto view = view_startup_document(gone, 0);
  ASSERT_FALSE(view);
  EXPECT_NE(view.error().find(dir.file("parti.md")), std::string::npos) << view.error();
  // The location is still given although the file does not exist.
  EXPECT_EQ(startup_document_location(gone), dir.file("parti.md"));
}

TEST(ReadFileStart, ReadsUpToItsLimitWhateverTheBytesAndSaysWhetherTheFileGoesOn) {
  test::TempDir dir;
  // The literal is split because a hex escape takes every hex digit after it: joined, \xFE would
  // swallow "cdef" too.
  const std::string bytes =
      "ab\xFF\xFE"
      "cdefgh";  // not UTF-8: read all the same
  test::write_file(dir.file("f"), bytes);
  struct Case {
    std::size_t limit;
    std::string bytes;
    bool whole;
  };
  // With the ten bytes of this file, limit 4 gives four bytes and whole is false, while limit 10
  // gives all ten and whole is true, so reaching the limit does not by itself mean that more
  // follows. For the largest size_t, limit + 1 would wrap to 0, and a buffer of that size could
  // not be allocated.
  for (const auto& [limit, expected, whole] :
       {Case{0, "", false}, Case{4, bytes.substr(0, 4), false}, Case{bytes.size(), bytes, true},
        Case{bytes.size() + 1, bytes, true}, Case{std::size_t(-1), bytes, true}}) {
    SCOPED_TRACE(limit);
    auto start = read_file_start(dir.file("f"), limit);
    ASSERT_TRUE(start) << start.error().text;
    EXPECT_EQ(start->bytes, expected);
    EXPECT_EQ(start->whole, whole);
    EXPECT_EQ(start->size, bytes.size());
  }
  // A folder and an endless device are refused even with a small limit.
  EXPECT_FALSE(read_file_start(dir.path(), 10));
  EXPECT_FALSE(read_file_start("/dev/zero", 10));
}

}  // namespace
}  // namespace celdor
