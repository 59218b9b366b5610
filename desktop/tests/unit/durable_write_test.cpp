// What a save puts on the disk before it answers, seen from outside: the test runs a save in a
// child of this program under strace and reads the order of the system calls that make it durable.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/files/whole_file_write.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "run_program.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

constexpr const char* kTargetVariable = "CELDOR_DURABLE_WRITE_TARGET";
constexpr const char* kNewContent = "le texte enregistré\n";

// Run only by the test below, inside strace.
TEST(DISABLED_DurableWriteChild, Saves) {
  const char* target = std::getenv(kTargetVariable);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(write_whole_file(target, kNewContent).has_value());
}

// The lines strace wrote for the child's saves: fsync, rename and friends, file descriptors shown
// with the path they are open on.
std::vector<std::string> traced_save(const std::string& target, const std::string& log_path) {
  platform::GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  EXPECT_TRUE(self);
  if (!self) return {};
  gchar** environment = g_environ_setenv(g_get_environ(), kTargetVariable, target.c_str(), TRUE);
  // The leak checker stops the world with ptrace, which strace already holds: in a sanitized
  // build it would fail the child at its exit. One save is not where leaks are looked for.
  const char* asan = g_environ_getenv(environment, "ASAN_OPTIONS");
  const std::string sanitizer_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  environment = g_environ_setenv(environment, "ASAN_OPTIONS", sanitizer_options.c_str(), TRUE);
  const auto ran = test::run_program(
      {"strace", "-f", "-qq", "-y", "-e", "trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2", "-o",
       log_path, self.get(), "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_DurableWriteChild.Saves"},
      environment);
  g_strfreev(environment);
  EXPECT_TRUE(ran.succeeded) << ran.output;
  std::vector<std::string> lines;
  std::ifstream log(log_path);
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// The index of the first line holding `needle` at or after `from`, or -1.
long find_line(const std::vector<std::string>& lines, const std::string& needle, long from = 0) {
  for (auto i = static_cast<std::size_t>(std::max(from, 0L)); i < lines.size(); ++i)
    if (lines[i].find(needle) != std::string::npos) return static_cast<long>(i);
  return -1;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(DurableWrite, TheNewFileIsFlushedBeforeTheRenameAndItsFolderAfter) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a document" : "a new document");
    TempDir dir, logs;
    const std::string target = dir.file("doc.md");
    if (existing) write_file(target, "l'ancien texte\n");
    const auto lines = traced_save(target, logs.file("strace.log"));

    const long file_flushed = find_line(lines, "fsync(");
    ASSERT_GE(file_flushed, 0) << joined(lines);
    EXPECT_NE(lines[file_flushed].find("<" + dir.path() + "/.doc.md."), std::string::npos) << joined(lines);
    const long renamed = find_line(lines, "rename", file_flushed);
    ASSERT_GE(renamed, 0) << joined(lines);
    EXPECT_NE(lines[renamed].find("\"" + target + "\""), std::string::npos) << joined(lines);
    EXPECT_GE(find_line(lines, "<" + dir.path() + ">) = 0", renamed), 0)
        << "the folder is not flushed after the rename\n"
        << joined(lines);
    EXPECT_EQ(read_file(target), kNewContent);
  }
}

TEST(DurableWrite, AFileOverwrittenInPlaceIsFlushedBeforeTheSaveAnswers) {
  TempDir dir, logs;
  const std::string target = dir.file("doc.md");
  write_file(target, "l'ancien texte, plus long que le nouveau, qui doit disparaître\n");
  ASSERT_EQ(::link(target.c_str(), dir.file("autre-nom.md").c_str()), 0);  // a second name: written in place

  const auto lines = traced_save(target, logs.file("strace.log"));
  EXPECT_GE(find_line(lines, "fsync("), 0) << joined(lines);
  EXPECT_GE(find_line(lines, "<" + target + ">) = 0"), 0) << joined(lines);
  EXPECT_EQ(find_line(lines, "rename"), -1) << joined(lines);
  EXPECT_EQ(read_file(dir.file("autre-nom.md")), kNewContent);
}

}  // namespace
}  // namespace celdor
