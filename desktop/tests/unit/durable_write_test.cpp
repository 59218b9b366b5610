// What a save, or a download's commit, puts on the disk before it answers, seen from outside: the
// test runs it in a child of this program under strace and reads the order of the system calls that
// make it durable, or has strace refuse some of them.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/files/whole_file_write.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/system_error.hpp"
#include "platform/downloads/download_target.hpp"
#include "run_program.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

constexpr const char* kTargetVariable = "CELDOR_DURABLE_WRITE_TARGET";
constexpr const char* kWriterVariable = "CELDOR_DURABLE_WRITER";
constexpr const char* kNewContent = "le texte enregistré\n";
constexpr const char* kAnswerPrefix = "answer: ";
constexpr const char* kWritten = "written";

// The program's two durable writers.
enum class Writer { save, download };

// A download as the engine leaves it, then committed.
std::expected<void, std::string> commit_download(const std::string& target) {
  auto prepared = platform::DownloadTarget::prepare(target);
  if (!prepared) return std::unexpected(prepared.error());
  write_file(prepared->incoming(), kNewContent);
  return prepared->commit();
}

// Run only by the tests below, inside strace: writes with the writer named, and says how it went.
TEST(DISABLED_DurableWriteChild, Saves) {
  const char* target = std::getenv(kTargetVariable);
  const char* writer = std::getenv(kWriterVariable);
  ASSERT_NE(target, nullptr);
  const auto written =
      writer && std::string(writer) == "download" ? commit_download(target) : write_whole_file(target, kNewContent);
  std::printf("%s%s\n", kAnswerPrefix, written ? kWritten : written.error().c_str());
}

struct Traced {
  // What strace wrote for the child: fsync, rename and friends, file descriptors shown with the
  // path they are open on.
  std::vector<std::string> lines;
  std::string answer;  // kWritten, or the writer's error
};

// Writes `target` in a child under strace, with `options` added to strace's own.
Traced traced_write(Writer writer, const std::string& target, const std::string& log_path,
                    const std::vector<std::string>& options = {}) {
  platform::GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  EXPECT_TRUE(self);
  if (!self) return {};
  gchar** environment = g_environ_setenv(g_get_environ(), kTargetVariable, target.c_str(), TRUE);
  environment = g_environ_setenv(environment, kWriterVariable, writer == Writer::download ? "download" : "save", TRUE);
  // The leak checker stops the world with ptrace, which strace already holds: in a sanitized
  // build it would fail the child at its exit. One save is not where leaks are looked for.
  const char* asan = g_environ_getenv(environment, "ASAN_OPTIONS");
  const std::string sanitizer_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  environment = g_environ_setenv(environment, "ASAN_OPTIONS", sanitizer_options.c_str(), TRUE);
  std::vector<std::string> command{"strace", "-f",    "-qq",
                                   "-y",     "-e",    "trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2",
                                   "-o",     log_path};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(),
                 {self.get(), "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_DurableWriteChild.Saves"});
  const auto ran = test::run_program(command, environment);
  g_strfreev(environment);
  EXPECT_TRUE(ran.succeeded) << ran.output;
  Traced traced;
  std::ifstream log(log_path);
  for (std::string line; std::getline(log, line);) traced.lines.push_back(line);
  const auto answer = ran.output.find(kAnswerPrefix);
  if (answer != std::string::npos) {
    const auto start = answer + std::string_view(kAnswerPrefix).size();
    traced.answer = ran.output.substr(start, ran.output.find('\n', start) - start);
  }
  return traced;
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
    const auto traced = traced_write(Writer::save, target, logs.file("strace.log"));
    EXPECT_EQ(traced.answer, kWritten);
    const auto& lines = traced.lines;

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

  const auto traced = traced_write(Writer::save, target, logs.file("strace.log"));
  EXPECT_EQ(traced.answer, kWritten);
  const auto& lines = traced.lines;
  EXPECT_GE(find_line(lines, "fsync("), 0) << joined(lines);
  EXPECT_GE(find_line(lines, "<" + target + ">) = 0"), 0) << joined(lines);
  EXPECT_EQ(find_line(lines, "rename"), -1) << joined(lines);
  EXPECT_EQ(read_file(dir.file("autre-nom.md")), kNewContent);
}

// A flush the filesystem refuses for having nothing to flush (EINVAL, ENOTSUP) fails neither a
// save nor a download's commit; any other refusal fails both alike: before the rename with nothing
// left, after it (the folder's flush) with the file in place and nothing else beside it.
TEST(DurableWrite, AFlushWithNothingToFlushFailsNeitherASaveNorADownload) {
  struct Case {
    bool folder;  // whose flush is refused: the folder's after the rename, or the file's before it
    int refusal;
    bool fails;
  };
  const Case cases[] = {
      {true, EINVAL, false}, {true, ENOTSUP, false}, {true, EIO, true}, {false, EINVAL, false}, {false, EIO, true},
  };
  for (const Writer writer : {Writer::save, Writer::download}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(writer == Writer::save ? "save" : "download") + (c.folder ? ", folder: " : ", file: ") +
                   platform::system_error_text(c.refusal));
      TempDir dir, logs;
      const std::string target = dir.file("doc.md");
      const std::string refused = "inject=fsync:error=" + std::to_string(c.refusal);
      // The folder's calls alone, or the first flush: the file's, made beside the target.
      const auto options = c.folder ? std::vector<std::string>{"-P", dir.path(), "-e", refused}
                                    : std::vector<std::string>{"-e", refused + ":when=1"};
      const auto traced = traced_write(writer, target, logs.file("strace.log"), options);
      const long injected = find_line(traced.lines, "(INJECTED)");
      ASSERT_GE(injected, 0) << joined(traced.lines);
      EXPECT_NE(traced.lines[injected].find(c.folder ? "<" + dir.path() + ">)" : "<" + dir.path() + "/."),
                std::string::npos)
          << joined(traced.lines);
      EXPECT_EQ(traced.answer, c.fails ? platform::system_error_text(c.refusal) : kWritten);
      const bool in_place = !c.fails || c.folder;
      EXPECT_EQ(entries(dir.path()), in_place ? std::vector<std::string>{"doc.md"} : std::vector<std::string>{});
      if (in_place) {
        EXPECT_EQ(read_file(target), kNewContent);
      }
    }
  }
}

}  // namespace
}  // namespace celdor
