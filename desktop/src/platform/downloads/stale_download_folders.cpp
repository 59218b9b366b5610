/*
 * Keeps a short list of folders that received downloads, and sweeps given folders for private ones
 * left behind. The list is a text file, rewritten whole at each addition with the newest folder
 * last. The sweep first gathers the names that fit the pattern, then checks each one's type,
 * owner, age and lock before emptying and removing it. Failures are silent: what cannot be opened
 * or removed is just not in the result.
 */
#include "platform/downloads/stale_download_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string_view>

#include "platform/core/gobject_ptr.hpp"
#include "platform/core/unique_fd.hpp"
#include "platform/downloads/download_target.hpp"

namespace celdor::platform {
namespace {

constexpr std::size_t kRememberedFolders = 16;

// The name g_mkdtemp gives: the prefix and six letters or digits.
bool is_private_folder_name(std::string_view name) {
  if (!name.starts_with(kPrivateFolderPrefix) || name.size() != kPrivateFolderPrefix.size() + 6) return false;
  return std::ranges::all_of(name.substr(kPrivateFolderPrefix.size()), [](char c) { return g_ascii_isalnum(c); });
}

// Empties and removes `name` in `parent` when it is ours, old enough and held by no instance.
bool remove_if_stale(int parent, const char* name, std::chrono::seconds min_age) {
  struct stat info {};
  // The link itself is examined, not what it points to, so a link with a fitting name is refused
  // here.
  if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return false;
  if (std::time(nullptr) - info.st_mtime < min_age.count()) return false;  // being made a moment ago
  // Opened before it is emptied: the lock needs a descriptor, and the entries below are removed
  // relative to it, not by path.
  UniqueFd folder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A running instance holds its folders locked; a lock dies with its process.
  if (!folder || flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // closedir() closes the descriptor given to fdopendir(), so the listing gets a duplicate;
  // `folder` stays open for the calls in the loop and keeps the lock.
  const int listing = dup(folder.get());
  if (DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr) {
    while (const dirent* entry = readdir(dir)) {
      struct stat inner {};
      if (fstatat(folder.get(), entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(inner.st_mode) || S_ISLNK(inner.st_mode)) unlinkat(folder.get(), entry->d_name, 0);
    }
    closedir(dir);
  } else if (listing >= 0) {
    close(listing);
  }
  // This succeeds only on an empty folder: one holding a subfolder, which the loop leaves alone,
  // stays in place and counts as not removed.
  return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

std::vector<std::string> remove_stale_download_folders(const std::vector<std::string>& folders,
                                                       std::chrono::seconds min_age) {
  std::vector<std::string> removed;
  for (const auto& folder : folders) {
    UniqueFd parent(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) continue;
    // Names are gathered before any removal, so that the directory does not change while it is
    // being read.
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir))
        if (is_private_folder_name(name)) names.emplace_back(name);
      g_dir_close(dir);
    }
    for (const auto& name : names)
      if (remove_if_stale(parent.get(), name.c_str(), min_age)) removed.push_back(folder + "/" + name);
  }
  return removed;
}

std::vector<std::string> remembered_download_folders(const std::string& list_file) {
  std::vector<std::string> folders;
  gchar* raw = nullptr;
  if (!g_file_get_contents(list_file.c_str(), &raw, nullptr, nullptr)) return folders;
  const GCharPtr contents(raw);
  const std::string_view text = contents.get();
  for (std::size_t start = 0; start < text.size();) {
    // A last line without a newline ends at the end of the text: for "/a\n/b" the second search
    // finds nothing, `end` becomes 5 and `start` 6, which ends the loop.
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = text.substr(start, end - start);
    if (line.starts_with('/')) folders.emplace_back(line);
    start = end + 1;
  }
  return folders;
}

void remember_download_folder(const std::string& list_file, const std::string& folder) {
  // The list has one folder a line, so such a name would come back as two entries.
  if (folder.find('\n') != std::string::npos) return;
  auto folders = remembered_download_folders(list_file);
  // Erasing before appending moves a known folder to the end instead of listing it twice; the
  // trimming below then drops the oldest, one of 17.
  std::erase(folders, folder);
  folders.push_back(folder);
  if (folders.size() > kRememberedFolders)
    folders.erase(folders.begin(), folders.end() - static_cast<std::ptrdiff_t>(kRememberedFolders));
  std::string text;
  for (const auto& f : folders) text += f + "\n";
  const GCharPtr parent(g_path_get_dirname(list_file.c_str()));
  g_mkdir_with_parents(parent.get(), 0700);
  g_file_set_contents(list_file.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace celdor::platform
