/*
 * Checks that writing a document either replaces all of it or leaves the old one intact, with no
 * stray files. The tests tell the two ways of writing apart by inode and owner: a rename puts a
 * new file in place, while writing in place keeps the same one, which is needed for hard links,
 * closed folders and files owned by someone else. Failures are compared as text, a fixed prefix
 * followed by the system's message. Cases that depend on permissions or on a file size limit run
 * in a child process, so that the test process keeps its own rights and limits.
 */
#include "lib/commands/write_text_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/system_error.hpp"
#include "test_files.hpp"

namespace celdor {

using platform::kNulInPathText;
using platform::system_error_text;
namespace {

using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;
using Names = std::vector<std::string>;

// Starts every failure message; the reason follows it.
const std::string kFailed = "Écriture impossible : ";

// Uses lstat, so a symbolic link is described itself and not the file it names. If the call fails
// the zeroed structure comes back, with mode 0 and no file type.
struct stat status_of(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// "ok", or the command's message.
std::string outcome(const std::string& path, const std::string& content) {
  auto written = write_text_file(path, content);
  return written ? "ok" : written.error();
}

TEST(WriteTextFile, CreatesAndReplacesWholeFilesByteForByte) {
  TempDir dir;
  const std::string path = dir.file("doc.md");
  // Written in turn over the same file, so the shorter second text would show any bytes left from
  // the first. Its length of 7 is given because a plain literal would end at the NUL, after 5. The
  // last one is 2 MiB.
  const std::string contents[] = {
      "premier jet, assez long pour qu'un texte plus court le remplace\r\n",
      std::string("court\0\n", 7),
      "\357\273\277caf\xC3\xA9\n",  // the byte order mark in octal, which ends after three digits
      "",
      std::string(std::size_t{2} << 20, 'z'),
  };
  for (const auto& content : contents) {
    ASSERT_EQ(write_text_file(path, content), std::monostate{});
    EXPECT_EQ(read_file(path), content);
    EXPECT_EQ(entries(dir.path()), Names{"doc.md"});  // no temporary file left behind
  }
}

TEST(WriteTextFile, GivesNewFilesTheUsualPermissions) {
  TempDir dir;
  // With this mask a file asked for with 0666 gets 0640. The mask belongs to the whole process, so
  // it is put back before an ASSERT can leave the test.
  const mode_t previous = ::umask(027);
  auto written = write_text_file(dir.file("new.md"), "x");
  ::umask(previous);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(status_of(dir.file("new.md")).st_mode & 07777, 0640u);
}

TEST(WriteTextFile, KeepsTheReplacedFilesPermissionBitsAndOwner) {
  TempDir dir;
  const std::string path = dir.file("doc.md");
  // The last mode has set-group-ID, a bit that a write or a change of owner can clear. The mode is
  // set by chmod after the file is written, so the umask plays no part.
  for (mode_t mode : {0600u, 0640u, 0755u, 0604u, 02755u}) {
    write_file(path, "old");
    ::chmod(path.c_str(), mode);
    ASSERT_EQ(write_text_file(path, "new"), std::monostate{});
    EXPECT_EQ(status_of(path).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(read_file(path), "new");
  }
  // Only root can give a file to another user. A replacement made by root would belong to root
  // unless the old owner and group were carried over.
  if (test::is_root()) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(write_text_file(path, "owned"), std::monostate{});
    EXPECT_EQ(status_of(path).st_uid, 65534u);
    EXPECT_EQ(status_of(path).st_gid, 65534u);
  }
}

TEST(WriteTextFile, WritesThroughSymbolicLinksToTheFileTheyName) {
  TempDir dir;
  test::fs::create_directory(dir.file("sub"));
  write_file(dir.file("real.md"), "old");
  test::fs::create_symlink("real.md", dir.file("relative.md"));
  test::fs::create_symlink(dir.file("relative.md"), dir.file("chain.md"));
  // A relative target counts from the link's own folder, not from the working directory: from
  // `sub`, this one leads to real.md in the folder above.
  test::fs::create_symlink("../real.md", dir.file("sub/up.md"));
  // The target does not exist yet: writing through the link has to create it and leave the link
  // alone.
  test::fs::create_symlink("created.md", dir.file("dangling.md"));

  ASSERT_EQ(write_text_file(dir.file("chain.md"), "via chain"), std::monostate{});
  EXPECT_EQ(read_file(dir.file("real.md")), "via chain");
  ASSERT_EQ(write_text_file(dir.file("sub/up.md"), "via sub"), std::monostate{});
  EXPECT_EQ(read_file(dir.file("real.md")), "via sub");
  ASSERT_EQ(write_text_file(dir.file("dangling.md"), "created"), std::monostate{});
  EXPECT_EQ(read_file(dir.file("created.md")), "created");

  // Renaming onto the link's own path would have put a regular file where the link was.
  for (const char* link : {"relative.md", "chain.md", "sub/up.md", "dangling.md"})
    EXPECT_TRUE(S_ISLNK(status_of(dir.file(link)).st_mode)) << link;
  EXPECT_EQ(entries(dir.path()), (Names{"chain.md", "created.md", "dangling.md", "real.md", "relative.md", "sub"}));
}

TEST(WriteTextFile, OverwritesAHardLinkedFileWhereItStands) {
  TempDir dir;
  write_file(dir.file("a.md"), "old content, longer than the new");
  ASSERT_EQ(::link(dir.file("a.md").c_str(), dir.file("b.md").c_str()), 0);
  // A rename would give a.md a new inode and leave b.md with the old content, so the inode must
  // stay the same.
  const ino_t inode = status_of(dir.file("a.md")).st_ino;

  ASSERT_EQ(write_text_file(dir.file("a.md"), "new"), std::monostate{});
  EXPECT_EQ(read_file(dir.file("a.md")), "new");
  EXPECT_EQ(read_file(dir.file("b.md")), "new");  // every name sees the new content
  EXPECT_EQ(status_of(dir.file("a.md")).st_ino, inode);
  EXPECT_EQ(entries(dir.path()), (Names{"a.md", "b.md"}));
}

TEST(WriteTextFile, FailsWithTheSystemTextAndCreatesNothing) {
  TempDir dir;
  test::fs::create_directory(dir.file("folder"));
  // Opening a pipe for writing blocks until a reader comes, so a plain open here would hang the
  // test.
  ASSERT_EQ(::mkfifo(dir.file("pipe.md").c_str(), 0600), 0);
  test::fs::create_symlink("loop.md", dir.file("loop.md"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("missing/doc.md"), system_error_text(ENOENT)},
      {"", system_error_text(ENOENT)},
      {dir.file(std::string("a\0b.md", 6)), kNulInPathText},
      {dir.file("folder"), system_error_text(EISDIR)},
      {dir.file("new/"), system_error_text(EISDIR)},
      {dir.file("pipe.md"), system_error_text(EINVAL)},  // no document, and a rename would remove the pipe
      {dir.file("loop.md"), system_error_text(ELOOP)},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(outcome(path, "x"), kFailed + error) << path;
  // Also shows that the path with a NUL was not cut short at it, which would have created a file
  // named "a".
  EXPECT_EQ(entries(dir.path()), (Names{"folder", "loop.md", "pipe.md"}));
  EXPECT_TRUE(entries(dir.file("folder")).empty());
}

TEST(WriteTextFile, RefusesAFileTheUserMayNotWrite) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);  // the folder would allow the rename
  write_file(dir.file("read-only.md"), "keep");
  ::chmod(dir.file("read-only.md").c_str(), 0444);
  // The last argument runs the child as an unprivileged user, because root is not held back by the
  // mode 0444.
  const std::string message = test::run_in_child([&] { return outcome(dir.file("read-only.md"), "lost"); }, true);
  EXPECT_EQ(message, kFailed + system_error_text(EACCES));
  EXPECT_EQ(read_file(dir.file("read-only.md")), "keep");
}

TEST(WriteTextFile, WritesInPlaceWhereTheFolderMayNotBeWritten) {
  TempDir dir;
  write_file(dir.file("doc.md"), "old");
  ::chmod(dir.file("doc.md").c_str(), 0666);
  ::chmod(dir.path().c_str(), test::is_root() ? 0755 : 0555);
  // The child cannot add a file to the folder in either case: under root it is another user facing
  // 0755, otherwise it owns the folder but has lost its write bit. The document itself stays
  // writable, so only writing in place can work.
  const ino_t inode = status_of(dir.file("doc.md")).st_ino;

  EXPECT_EQ(test::run_in_child([&] { return outcome(dir.file("doc.md"), "new text"); }, true), "ok");
  EXPECT_EQ(read_file(dir.file("doc.md")), "new text");
  EXPECT_EQ(status_of(dir.file("doc.md")).st_ino, inode);
  // A file that does not exist yet cannot be made there.
  EXPECT_EQ(test::run_in_child([&] { return outcome(dir.file("other.md"), "x"); }, true),
            kFailed + system_error_text(EACCES));
  EXPECT_EQ(entries(dir.path()), Names{"doc.md"});
}

TEST(WriteTextFile, WritesInPlaceRatherThanGiveTheFileAwayFromItsOwner) {
  if (!test::is_root()) GTEST_SKIP() << "needs a file owned by another user";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  write_file(dir.file("doc.md"), "old");
  ::chmod(dir.file("doc.md").c_str(), 0666);
  // The open folder would allow a rename, but the new file would then belong to the child's user.
  // The unchanged inode and owner 0 show that the file was written in place.
  const ino_t inode = status_of(dir.file("doc.md")).st_ino;

  EXPECT_EQ(test::run_in_child([&] { return outcome(dir.file("doc.md"), "new text"); }, true), "ok");
  EXPECT_EQ(read_file(dir.file("doc.md")), "new text");
  EXPECT_EQ(status_of(dir.file("doc.md")).st_uid, 0u);
  EXPECT_EQ(status_of(dir.file("doc.md")).st_ino, inode);
  EXPECT_EQ(entries(dir.path()), Names{"doc.md"});
}

// The write stops part-way: the child may not make any file longer than 64 KiB.
std::string write_with_size_limit(const std::string& path, const std::string& content, bool as_nobody) {
  // The limit would stay on the process that sets it, so it is set in a child and ends with it.
  return test::run_in_child(
      [&] {
        // The limit is 65536 bytes. If it cannot be set, the text returned matches no expected
        // message and the test fails.
        if (!test::limit_file_size(rlim_t{64} << 10)) return std::string("setrlimit failed");
        return outcome(path, content);
      },
      as_nobody);
}

TEST(WriteTextFile, AWriteThatFailsPartWayLeavesTheDocumentAsItWas) {
  // The original is 1011 bytes (11 and 1000), well under the limit, so it can still be put back in
  // full. The new text of 1048576 bytes passes the limit part-way.
  const std::string original = "# Original\n" + std::string(1000, 'o');
  const std::string larger = std::string(std::size_t{1} << 20, 'n');
  const std::string message = kFailed + system_error_text(EFBIG);

  {  // replaced by rename
    TempDir dir;
    write_file(dir.file("doc.md"), original);
    EXPECT_EQ(write_with_size_limit(dir.file("doc.md"), larger, false), message);
    EXPECT_EQ(read_file(dir.file("doc.md")), original);
    EXPECT_EQ(entries(dir.path()), Names{"doc.md"});
  }
  {  // overwritten in place: a second hard link
    TempDir dir;
    write_file(dir.file("doc.md"), original);
    ASSERT_EQ(::link(dir.file("doc.md").c_str(), dir.file("twin.md").c_str()), 0);
    // Writing in place has already overwritten the start of the document when the limit is hit, so
    // the old content has to be put back, under both names.
    EXPECT_EQ(write_with_size_limit(dir.file("doc.md"), larger, false), message);
    EXPECT_EQ(read_file(dir.file("doc.md")), original);
    EXPECT_EQ(entries(dir.path()), (Names{"doc.md", "twin.md"}));
  }
  {  // overwritten in place: a folder the user may not write
    TempDir dir;
    write_file(dir.file("doc.md"), original);
    ::chmod(dir.file("doc.md").c_str(), 0666);
    ::chmod(dir.path().c_str(), test::is_root() ? 0755 : 0555);
    // Here the folder takes no new file, so the old content cannot be kept in a copy beside the
    // document.
    EXPECT_EQ(write_with_size_limit(dir.file("doc.md"), larger, true), message);
    EXPECT_EQ(read_file(dir.file("doc.md")), original);
    EXPECT_EQ(entries(dir.path()), Names{"doc.md"});
  }
  {  // a new file that cannot be completed is not left behind
    TempDir dir;
    EXPECT_EQ(write_with_size_limit(dir.file("new.md"), larger, false), message);
    EXPECT_TRUE(entries(dir.path()).empty());
  }
}

}  // namespace
}  // namespace celdor
