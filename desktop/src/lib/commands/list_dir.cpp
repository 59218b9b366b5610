#include "lib/commands/list_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "lib/text/message.hpp"
#include "lib/text/path_text.hpp"
#include "platform/core/system_error.hpp"

namespace celdor {

using platform::kNulInPathText;
using platform::system_error_text;
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// `searchable`: whether the folder lets its entries' status be read at all.
bool is_regular_file(DIR* dir, const dirent& entry, bool searchable) {
  if (entry.d_type == DT_REG) return searchable;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status {};
  return ::fstatat(::dirfd(dir), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// Unsigned bytes, a prefix before the longer name; never the locale.
bool byte_order(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace

std::expected<std::vector<std::string>, std::string> list_dir(const std::string& path, const std::string& ext) {
  const auto failed = [&](std::string_view error) { return std::unexpected(fill_message(kListFailed, {path, error})); };
  if (path.find('\0') != std::string::npos) return failed(kNulInPathText);
  std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return failed(system_error_text(errno));
  // A folder that may be read but not searched shows its names, but no file's status: none counts.
  const bool searchable = ::faccessat(::dirfd(dir.get()), ".", X_OK, AT_EACCESS) == 0;

  std::vector<std::string> names;
  for (;;) {
    const dirent* entry = ::readdir(dir.get());
    // An error part-way ends the listing like its end: what was read is still worth answering.
    if (!entry) break;
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    if (!is_regular_file(dir.get(), *entry, searchable)) continue;
    std::string name = path_text(raw);
    if (name.ends_with(ext)) names.push_back(std::move(name));
  }
  std::stable_sort(names.begin(), names.end(), byte_order);
  return names;
}

}  // namespace celdor
