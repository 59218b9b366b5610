// The document commands and the file associations on a disk that fails them: out of space, out of
// inodes, mounted read-only, or read-only for the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "lib/app_state.hpp"
#include "lib/associations/associate_files.hpp"
#include "lib/associations/desktop_entry.hpp"
#include "lib/associations/program_path.hpp"
#include "lib/commands/dir_exists.hpp"
#include "lib/commands/list_dir.hpp"
#include "lib/commands/open_from_arg.hpp"
#include "lib/commands/read_text_file.hpp"
#include "lib/commands/write_text_file.hpp"
#include "private_disk.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::PrivateDisk;
using test::read_file;
using test::write_file;
using Names = std::vector<std::string>;

constexpr std::size_t kPage = 4096;
const std::string kNoSpace = "No space left on device (os error 28)";
const std::string kReadOnlyFs = "Read-only file system (os error 30)";
const std::string kDenied = "Permission denied (os error 13)";

// Declares `disk`, a fresh private tmpfs, or skips the test where none can be mounted.
#define MOUNT_OR_SKIP(disk, options)                                                   \
  auto disk##_mounted = PrivateDisk::mount(options);                                   \
  if (!disk##_mounted) GTEST_SKIP() << "no private tmpfs: " << disk##_mounted.error(); \
  const PrivateDisk& disk = **disk##_mounted  // NOLINT(bugprone-macro-parentheses): a name

std::string written(const std::string& path, const std::string& content) {
  auto result = write_text_file(path, content);
  return result ? "ok" : result.error();
}

std::string associated(const std::string& home) {
  ::setenv("HOME", home.c_str(), 1);
  auto result = associate_files();
  return result ? "ok: " + *result : "error: " + result.error();
}

// Every file, folder and link under `root` with its kind, permission bits and content.
std::map<std::string, std::string> snapshot(const std::string& root) {
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    const auto status = entry.symlink_status();
    // Not fs::relative: it resolves links, and /proc/<pid>/root leads out of the private namespace.
    std::string& item = tree[entry.path().string().substr(prefix.size())];
    item = std::to_string(static_cast<int>(status.permissions())) + " ";
    if (fs::is_symlink(status)) item += "link " + fs::read_symlink(entry.path()).string();
    else if (fs::is_directory(status)) item += "folder";
    else item += "file " + read_file(entry.path());
  }
  return tree;
}

std::string text_of(std::size_t bytes, char fill) {
  std::string text(bytes, fill);
  text.front() = '#';
  text.back() = '\n';
  return text;
}

TEST(DiskFull, AWriteThatRunsOutOfSpaceAnswersSoAndLeavesTheDocumentAsItWas) {
  const std::string original = text_of(std::size_t{10} << 10, 'o');
  struct Case {
    const char* what;
    bool exists, hard_linked, as_nobody;
    std::size_t left, new_size;
    std::string answer;  // the document keeps its old content unless this is "ok"
  };
  // clang-format off
  const Case cases[] = {
      {"replaced by rename", true, false, false, 16 * kPage, std::size_t{256} << 10, "Écriture impossible : " + kNoSpace},
      {"overwritten in place, a second hard link", true, true, false, 16 * kPage, std::size_t{256} << 10,
       "Écriture impossible : " + kNoSpace},
      {"overwritten in place, a folder the user may not write", true, false, true, 16 * kPage, std::size_t{256} << 10,
       "Écriture impossible : " + kNoSpace},
      {"a new document", false, false, false, 16 * kPage, std::size_t{256} << 10, "Écriture impossible : " + kNoSpace},
      // The rename needs room for a second copy, however short.
      {"replaced by rename, shorter, on a full disk", true, false, false, 0, 1024, "Écriture impossible : " + kNoSpace},
      // Overwriting takes no new room.
      {"overwritten in place, shorter, on a full disk", true, true, false, 0, 1024, "ok"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MOUNT_OR_SKIP(disk, "size=1m");
    fs::create_directory(disk.outside("docs"));
    Names names;
    if (c.exists) {
      write_file(disk.outside("docs/doc.md"), original);
      names.push_back("doc.md");
    }
    if (c.hard_linked) {
      fs::create_hard_link(disk.outside("docs/doc.md"), disk.outside("docs/twin.md"));
      names.push_back("twin.md");
    }
    if (c.as_nobody) {
      ::chmod(disk.outside("docs").c_str(), 0755);
      ::chmod(disk.outside("docs/doc.md").c_str(), 0666);
    }
    disk.fill("filler", c.left);
    const std::size_t free_before = disk.free_bytes();
    ASSERT_EQ(free_before, c.left);

    const std::string content = text_of(c.new_size, 'n');
    EXPECT_EQ(disk.run([&] { return written(disk.inside("docs/doc.md"), content); }, c.as_nobody), c.answer);

    const bool ok = c.answer == "ok";
    for (const auto& name : names) {
      // Compared whole but not printed: the texts are large.
      const std::string now = read_file(disk.outside("docs/" + name));
      EXPECT_TRUE(now == (ok ? content : original)) << name << " holds " << now.size() << " bytes";
    }
    EXPECT_EQ(entries(disk.outside("docs")), names);  // no temporary file left
    if (!ok) {
      EXPECT_EQ(disk.free_bytes(), free_before);  // nor any of its blocks
    }
  }
}

TEST(DiskFull, WithoutAFreeInodeTheDocumentIsKeptAndTheAnswerSaysSo) {
  MOUNT_OR_SKIP(disk, "size=1m,nr_inodes=16");
  fs::create_directory(disk.outside("docs"));
  write_file(disk.outside("docs/doc.md"), "# old\n");
  // Empty files take every inode left, and no block.
  for (int i = 0; i < 16; ++i) {
    const int fd =
        ::open(disk.outside("spare" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
  ASSERT_EQ(disk.run([&] { return written(disk.inside("docs/probe.md"), "x"); }), "Écriture impossible : " + kNoSpace);

  // The document could be overwritten where it is, but its replacement needs a new file.
  EXPECT_EQ(disk.run([&] { return written(disk.inside("docs/doc.md"), "# new\n"); }),
            "Écriture impossible : " + kNoSpace);
  EXPECT_EQ(read_file(disk.outside("docs/doc.md")), "# old\n");
  EXPECT_EQ(entries(disk.outside("docs")), Names{"doc.md"});
}

TEST(DiskFull, AssociationsNeverLoseOrCutTheList) {
  std::string list;
  for (int line = 0; line < 300; ++line) list += "# the user's own default " + std::to_string(line) + "\n";
  ASSERT_GT(list.size(), 2 * kPage);

  {  // room for nothing: the first write fails, and no empty entry is left behind
    MOUNT_OR_SKIP(disk, "size=256k");
    fs::create_directory(disk.outside("home"));
    disk.fill("filler", 0);
    EXPECT_EQ(disk.run([&] { return associated(disk.inside("home")); }), "error: écriture .desktop : " + kNoSpace);
    EXPECT_TRUE(entries(disk.outside("home/.local/share/applications")).empty());
    EXPECT_FALSE(fs::exists(disk.outside("home/.config")));
  }
  {  // room for the entry but not for a second copy of the list
    MOUNT_OR_SKIP(disk, "size=256k");
    fs::create_directories(disk.outside("home/.local/share/applications"));
    fs::create_directories(disk.outside("home/.config"));
    write_file(disk.outside("home/.local/share/applications/kelvanto-celdor.desktop"), "[Desktop Entry]\n");
    write_file(disk.outside("home/.config/mimeapps.list"), list);
    disk.fill("filler", kPage);
    const std::size_t free_before = disk.free_bytes();

    EXPECT_EQ(disk.run([&] { return associated(disk.inside("home")); }), "error: écriture mimeapps : " + kNoSpace);
    EXPECT_EQ(read_file(disk.outside("home/.config/mimeapps.list")), list);
    EXPECT_EQ(entries(disk.outside("home/.config")), Names{"mimeapps.list"});
    EXPECT_EQ(read_file(disk.outside("home/.local/share/applications/kelvanto-celdor.desktop")),
              desktop_entry_text(program_path()));
    EXPECT_EQ(entries(disk.outside("home/.local/share/applications")), Names{"kelvanto-celdor.desktop"});
    EXPECT_EQ(disk.free_bytes(), free_before);
  }
}

TEST(ReadOnlyMount, WritesFailWithTheSystemsTextReadsWorkAndNothingChanges) {
  MOUNT_OR_SKIP(disk, "size=1m");
  fs::create_directories(disk.outside("docs/sub"));
  write_file(disk.outside("docs/doc.md"), "# doc\n");
  write_file(disk.outside("docs/linked.md"), "# linked\n");
  fs::create_hard_link(disk.outside("docs/linked.md"), disk.outside("docs/twin.md"));
  fs::create_directories(disk.outside("home/.local/share/applications"));
  fs::create_directories(disk.outside("home/.config"));
  write_file(disk.outside("home/.local/share/applications/kelvanto-celdor.desktop"), "[Desktop Entry]\n");
  write_file(disk.outside("home/.config/mimeapps.list"), "[Added Associations]\n");
  fs::create_directory(disk.outside("fresh-home"));
  const auto before = snapshot(disk.outside());

  const std::string ro = disk.read_only();
  const std::pair<std::function<std::string()>, std::string> cases[] = {
      {[&] { return written(ro + "docs/doc.md", "lost"); }, "Écriture impossible : " + kReadOnlyFs},
      {[&] { return written(ro + "docs/linked.md", "lost"); }, "Écriture impossible : " + kReadOnlyFs},
      {[&] { return written(ro + "docs/new.md", "lost"); }, "Écriture impossible : " + kReadOnlyFs},
      {[&] { return read_text_file(ro + "docs/doc.md").value_or("failed"); }, "# doc\n"},
      {[&] {
         AppState state(ro + "docs/doc.md");
         auto document = open_from_arg(state);
         return document && *document ? (*document)->path + " " + (*document)->content : "failed";
       },
       ro + "docs/doc.md # doc\n"},
      {[&] {
         std::string names;
         for (const auto& name : list_dir(ro + "docs", ".md").value_or(Names{"failed"})) names += name + " ";
         return names;
       },
       "doc.md linked.md twin.md "},
      {[&] { return std::string(dir_exists(ro + "docs/sub") ? "folder" : "none"); }, "folder"},
      {[&] { return associated(ro + "home"); }, "error: écriture .desktop : " + kReadOnlyFs},
      {[&] { return associated(ro + "fresh-home"); }, "error: mkdir: " + kReadOnlyFs},
  };
  for (const auto& [command, answer] : cases) EXPECT_EQ(disk.run(command), answer);
  EXPECT_EQ(snapshot(disk.outside()), before);
}

// Folders and files that the user may read but not write, or not even read; root ignores the
// permission bits, so the commands run as user 65534.
TEST(ReadOnlyForTheUser, EveryCommandAnswersWithTheSystemsTextAndNothingChanges) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user: the owner may change its own files";
  test::TempDir dir;
  const auto file = [](const std::string& path, const std::string& text, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    write_file(path, text);
    ::chmod(path.c_str(), mode);
  };
  file(dir.file("locked/doc.md"), "# locked\n", 0444);
  file(dir.file("shut/doc.md"), "# shut\n", 0644);
  file(dir.file("unsearchable/a.md"), "# a\n", 0644);
  fs::create_symlink("a.md", dir.file("unsearchable/link.md"));
  // Homes: one the user may not write in, one with a read-only entry, one with a read-only list,
  // one whose list is writable but its folder is not.
  fs::create_directory(dir.file("root-home"));
  const std::string entry = "/.local/share/applications/kelvanto-celdor.desktop", list = "/.config/mimeapps.list";
  for (const char* home : {"entry-home", "list-home", "config-home"}) {
    file(dir.file(home) + entry, "[Desktop Entry]\n", 0666);
    file(dir.file(home) + list, "[Added Associations]\n", 0666);
    for (const char* folder : {"", "/.local", "/.local/share", "/.local/share/applications", "/.config"})
      ::chmod((dir.file(home) + folder).c_str(), 0777);
  }
  ::chmod((dir.file("entry-home") + entry).c_str(), 0444);
  ::chmod((dir.file("list-home") + list).c_str(), 0444);
  ::chmod(dir.file("config-home/.config").c_str(), 0555);
  const std::pair<const char*, mode_t> folders[] = {
      {"", 0755}, {"locked", 0555}, {"shut", 0700}, {"unsearchable", 0744}};
  for (const auto& [folder, mode] : folders) ::chmod(dir.file(folder).c_str(), mode);
  auto before = snapshot(dir.path());

  // clang-format off
  const std::pair<std::function<std::string()>, std::string> cases[] = {
      {[&] { return written(dir.file("locked/doc.md"), "lost"); }, "Écriture impossible : " + kDenied},
      {[&] { return written(dir.file("shut/doc.md"), "lost"); }, "Écriture impossible : " + kDenied},
      {[&] { return written(dir.file("shut/new.md"), "lost"); }, "Écriture impossible : " + kDenied},
      {[&] { return read_text_file(dir.file("locked/doc.md")).value_or("failed"); }, "# locked\n"},
      {[&] {
         auto text = read_text_file(dir.file("shut/doc.md"));
         return text ? "read" : text.error();
       },
       "Lecture impossible de " + (dir.file("shut/doc.md")) + " : " + kDenied},
      // The names show, but no file's status: none is a file of the listing.
      {[&] {
         std::string names;
         for (const auto& name : list_dir(dir.file("unsearchable"), ".md").value_or(Names{"failed"})) names += name + " ";
         return names;
       },
       ""},
      {[&] { return associated(dir.file("root-home")); }, "error: mkdir: " + kDenied},
      {[&] { return associated(dir.file("entry-home")); }, "error: écriture .desktop : " + kDenied},
      // The folder would allow a rename over it, but the user made the list read-only.
      {[&] { return associated(dir.file("list-home")); }, "error: écriture mimeapps : " + kDenied},
      // The list is replaced through a new file beside it, which this folder refuses.
      {[&] { return associated(dir.file("config-home")); }, "error: écriture mimeapps : " + kDenied},
  };
  // clang-format on
  for (const auto& [command, answer] : cases) EXPECT_EQ(test::run_in_child(command, /*as_nobody=*/true), answer);

  // The only files written: the entries of the homes whose lists then failed.
  auto after = snapshot(dir.path());
  for (const char* home : {"list-home", "config-home"}) {
    EXPECT_EQ(read_file(dir.file(home) + entry), desktop_entry_text(program_path())) << home;
    after.erase(home + entry);
    before.erase(home + entry);
  }
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace celdor
