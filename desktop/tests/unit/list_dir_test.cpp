#include "lib/commands/list_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/core/system_error.hpp"
#include "test_files.hpp"

namespace celdor {

using platform::kNulInPathText;
using platform::system_error_text;
namespace {

using test::TempDir;
using test::write_file;
using Names = std::vector<std::string>;

TEST(ListDir, KeepsFilesEndingWithTheSuffixSortedByBytes) {
  TempDir dir;
  for (const char* name : {"b.md", "A.md", "a.md", "c.txt"}) write_file(dir.file(name), "x");
  // Its name ends in md too, so only its kind can keep it out of the list.
  test::fs::create_directory(dir.file("d.md"));
  EXPECT_EQ(list_dir(dir.path(), "md"), (Names{"A.md", "a.md", "b.md"}));
}

// The suffix is not treated as an extension: "md" also matches "readmemd" and the file named just
// "md", case counts, and an empty suffix matches every file, hidden ones included.
TEST(ListDir, TestsTheSuffixByteForByte) {
  TempDir dir;
  for (const char* name : {"a.md", "readmemd", "A.MD", ".cache.md", "notes.md.bak", "md"})
    write_file(dir.file(name), "x");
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
  TempDir dir;
  // By bytes "10.md" precedes "2.md" because '1' is 0x31 and '2' is 0x32, and "Z" (0x5A) precedes
  // "_" (0x5F) and "a" (0x61). The accented name starts with 0xC3 and comes last; compared as
  // signed characters it would come first.
  for (const char* name : {"2.md", "10.md", "z.md", "\xC3\xA9t\xC3\xA9.md", "Z.md", "a", "ab", "_.md"})
    write_file(dir.file(name), "x");
  EXPECT_EQ(list_dir(dir.path(), ""),
            (Names{"10.md", "2.md", "Z.md", "_.md", "a", "ab", "z.md", "\xC3\xA9t\xC3\xA9.md"}));
}

TEST(ListDir, FollowsLinksToFilesOnly) {
  TempDir dir;
  test::fs::create_directory(dir.file("inner"));
  write_file(dir.file("inner/real.md"), "x");
  test::fs::create_symlink("inner/real.md", dir.file("x.md"));
  test::fs::create_symlink("inner", dir.file("folder.md"));
  test::fs::create_symlink("missing.md", dir.file("broken.md"));
  // Neither a folder nor a regular file, so it must be left out although its name matches.
  ASSERT_EQ(::mkfifo(dir.file("pipe.md").c_str(), 0600), 0);
  EXPECT_EQ(list_dir(dir.path(), "md"), Names{"x.md"});
  EXPECT_EQ(list_dir(dir.file("folder.md"), ""), Names{"real.md"});  // a link to a folder lists that folder
}

TEST(ListDir, NamesThatAreNotUtf8BecomeReplacementCharacters) {
  TempDir dir;
  // Two different names on disk that turn into the same text. Both stay in the list, so it can
  // hold duplicates, and they sort after "b.md" because the replacement character starts with
  // 0xEF.
  write_file(dir.file("\xFF.md"), "x");
  write_file(dir.file("\xFE.md"), "x");
  write_file(dir.file("b.md"), "x");
  write_file(dir.file("a.m\xFF"), "x");  // its text ends in U+FFFD, not md
  const std::string replaced = "\xEF\xBF\xBD.md";
  EXPECT_EQ(list_dir(dir.path(), "md"), (Names{"b.md", replaced, replaced}));
}

TEST(ListDir, AnEmptyFolderGivesAnEmptyList) {
  TempDir dir;
  EXPECT_EQ(list_dir(dir.path(), "md"), Names{});
}

TEST(ListDir, FailsWhenTheFolderCannotBeOpened) {
  TempDir dir;
  write_file(dir.file("file.md"), "x");
  // The first three messages come from errno values. The path with a NUL has its own text, since a
  // C string would end at the NUL and name another file.
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("file.md"), system_error_text(ENOTDIR)},
      {dir.file("missing"), system_error_text(ENOENT)},
      {"", system_error_text(ENOENT)},
      {dir.file(std::string("a\0b", 3)), kNulInPathText},
  };
  for (const auto& [path, error] : cases)
    EXPECT_EQ(list_dir(path, "md"), std::unexpected("Lecture du dossier " + path + " impossible : " + error)) << path;
}

TEST(ListDir, FailsWhereTheUserMayNotRead) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may read its own folder";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  // The listing runs in a child as another user, because root would be let into the folder
  // whatever its mode. The child returns its result as text.
  const std::string message = test::run_in_child(
      [&] {
        auto names = list_dir(dir.path(), "");
        return names ? std::string("listed") : names.error();
      },
      /*as_nobody=*/true);
  EXPECT_EQ(message, "Lecture du dossier " + dir.path() + " impossible : " + system_error_text(EACCES));
}

// Another program renames folders while the listing runs: every name comes from the one folder that
// was opened, even when its status is read through a link, and never from the one that took its place.
TEST(ListDir, AFolderSwappedWhileListedIsListedWholeFromOneSide) {
  TempDir dir;
  constexpr int kFiles = 2000;
  test::fs::create_directory(dir.file("targets"));
  write_file(dir.file("targets/t"), "x");
  // The expected listing of each folder. Every name begins with its folder's letter, so a listing
  // that mixed the two would equal neither side.
  Names sides[2];
  for (int side = 0; side < 2; ++side) {
    const std::string name = side == 0 ? "a" : "b";
    test::fs::create_directory(dir.file(name));
    for (int i = 0; i < kFiles; ++i) {
      const std::string file = name + std::to_string(i) + ".md", link = name + std::to_string(i) + "-link.md";
      write_file(dir.file(name + "/" + file), "x");
      test::fs::create_symlink(dir.file("targets/t"), dir.file(name + "/" + link));
      sides[side].push_back(file);
      sides[side].push_back(link);
    }
    // list_dir returns sorted names, and creation order differs: "a10.md" sorts before "a2.md".
    std::sort(sides[side].begin(), sides[side].end());
  }

  std::atomic<bool> done = false;
  // RENAME_EXCHANGE swaps the two folders in one atomic step, so "a" exists at every moment and
  // the listing has no reason to fail.
  std::thread swapper([&] {
    while (!done) ::renameat2(AT_FDCWD, dir.file("a").c_str(), AT_FDCWD, dir.file("b").c_str(), RENAME_EXCHANGE);
  });
  for (int round = 0; round < 40; ++round) {
    const auto names = list_dir(dir.file("a"), ".md");
    ASSERT_TRUE(names) << names.error();
    // A full side has 4000 names, a file and a link for each of the 2000 numbers. Which side is
    // seen depends on timing, so either passes, but a shorter list does not.
    EXPECT_TRUE(*names == sides[0] || *names == sides[1]) << "round " << round << ": " << names->size() << " names";
  }
  done = true;
  swapper.join();
}

// Another program empties the folder and removes it while the listing runs: the answer is the
// message for a missing folder, or the names read until then, each whole and in order.
TEST(ListDir, AFolderEmptiedAndRemovedWhileListedAnswersWhatWasRead) {
  TempDir dir;
  // Many entries make it likely that the removal overlaps the listing, yet no check depends on
  // that overlap.
  constexpr int kFiles = 100000;
  const std::string folder = dir.file("going");
  test::fs::create_directory(folder);
  std::set<std::string> created;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "document-" + std::to_string(i) + ".md";
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
    created.insert(name);
  }

  std::atomic<bool> go = false;
  // The thread waits for the flag, so that the removal starts at about the same time as the
  // listing and not while the thread is being created.
  std::thread remover([&] {
    while (!go) std::this_thread::yield();
    for (const auto& name : created) ::unlink((folder + "/" + name).c_str());
    ::rmdir(folder.c_str());
  });
  go = true;
  const auto names = list_dir(folder, ".md");
  // The checks below need the removal finished, above all the last one, which expects the folder
  // to be gone.
  remover.join();

  if (!names) {
    EXPECT_EQ(names.error(), "Lecture du dossier " + folder + " impossible : " + system_error_text(ENOENT));
  } else {
    EXPECT_TRUE(std::is_sorted(names->begin(), names->end()));
    // In a sorted list equal names are neighbours, so this finds any name reported twice.
    EXPECT_EQ(std::adjacent_find(names->begin(), names->end()), names->end());
    for (const auto& name : *names) EXPECT_TRUE(created.contains(name)) << name;
  }
  EXPECT_FALSE(test::fs::exists(folder));
}

// The folder is gone before its first entry is read: the reading fails, and that ends the listing.
TEST(ListDir, AFolderRemovedAfterItWasOpenedGivesAnEmptyListing) {
  TempDir dir;
  test::fs::create_directory(dir.file("gone"));
  // The open descriptor keeps the removed folder reachable: its /proc/self/fd path still leads to
  // it after rmdir has taken its name away. It must therefore stay open until list_dir has
  // returned.
  const int fd = ::open(dir.file("gone").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::rmdir(dir.file("gone").c_str()), 0);
  EXPECT_EQ(list_dir("/proc/self/fd/" + std::to_string(fd), ""), Names{});
  ::close(fd);
}

}  // namespace
}  // namespace celdor
