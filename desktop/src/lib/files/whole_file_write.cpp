#include "lib/files/whole_file_write.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>

#include "platform/core/durable_file.hpp"
#include "platform/core/system_error.hpp"
#include "platform/core/unique_fd.hpp"

namespace celdor {

using platform::flush_file;
using platform::folder_of;
using platform::kNulInPathText;
using platform::kShortWriteText;
using platform::system_error_text;
using platform::UniqueFd;
namespace {

using Result = std::expected<void, std::string>;

constexpr int kMaxLinkHops = 40;            // as the kernel allows before ELOOP
constexpr std::size_t kTempNameKeep = 200;  // of the target's name, so the temporary name fits NAME_MAX
constexpr int kTempNameAttempts = 100;

std::unexpected<std::string> os_error(int error_number) { return std::unexpected(system_error_text(error_number)); }

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that a write through `path` lands on: symbolic links followed to the file that they
// name, which may not exist yet. Status errors are left for the caller's own look.
std::expected<std::string, int> follow_links(std::string path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) return std::unexpected(errno);
    if (static_cast<std::size_t>(length) == sizeof buffer) return std::unexpected(ENAMETOOLONG);
    std::string target(buffer, static_cast<std::size_t>(length));
    path = target.starts_with('/') ? std::move(target) : folder_of(path) + target;
  }
  return std::unexpected(ELOOP);
}

Result write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return std::unexpected(std::string(kShortWriteText));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

std::expected<std::string, int> read_up_to(int fd, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t used = 0;
  while (used < count) {
    const ssize_t n = ::pread(fd, bytes.data() + used, count - used, static_cast<off_t>(used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

// Overwrites the file where it stands, never shortening it before the new content is complete;
// on failure the overwritten bytes and the old length are put back.
Result write_in_place(const std::string& target, std::string_view content) {
  UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!fd) return os_error(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return os_error(errno);
  const auto old_size = static_cast<std::size_t>(status.st_size);
  auto saved = read_up_to(fd.get(), std::min(old_size, content.size()));
  if (!saved) return os_error(saved.error());

  const auto restore = [&] {
    (void)write_all_at(fd.get(), *saved, 0);
    (void)::ftruncate(fd.get(), static_cast<off_t>(old_size));
  };
  if (auto written = write_all_at(fd.get(), content, 0); !written) {
    restore();
    return written;
  }
  if (content.size() < old_size && ::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) {
    const int error = errno;
    restore();
    return os_error(error);
  }
  if (auto flushed = flush_file(fd.get()); !flushed) {
    restore();
    return flushed;
  }
  if (int error = fd.close()) return os_error(error);
  return {};
}

// A new file beside the target that is removed again unless it has been renamed into place.
class TempFile {
 public:
  static std::expected<TempFile, int> create(const std::string& folder, const std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    // Hidden, and ending in neither the target's name nor its suffix, so that no folder listing
    // takes it for a document.
    const std::string stem = folder + "." + name.substr(0, kTempNameKeep) + ".";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      std::string path = stem;
      for (int i = 0; i < 6; ++i) path += kLetters[pick(random)];
      // 0666 lets the umask and the folder's default permissions apply as to any new file.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0) return TempFile(std::move(path), UniqueFd(fd));
      if (errno != EEXIST) return std::unexpected(errno);
    }
    return std::unexpected(EEXIST);
  }

  TempFile(TempFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::move(other.fd_)), placed_(std::exchange(other.placed_, true)) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (placed_) return;
    fd_.close();
    ::unlink(path_.c_str());
  }

  int fd() const { return fd_.get(); }

  // The content reaches the disk before the name points at it, and the folder's new entry after.
  Result finish_and_rename_to(const std::string& target) {
    if (auto flushed = flush_file(fd_.get()); !flushed) return flushed;
    if (int error = fd_.close()) return os_error(error);
    auto renamed = platform::rename_durably(path_, target);
    placed_ = renamed || renamed.error().renamed;
    if (!renamed) return std::unexpected(std::move(renamed.error().text));
    return {};
  }

 private:
  TempFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::string path_;
  UniqueFd fd_;
  bool placed_ = false;
};

bool may_not_create_in_folder(int error_number) { return error_number == EACCES || error_number == EPERM; }

// Writes a new file beside the target and renames it over the target. Nothing when that cannot keep
// what the target is (its folder may not be written, or its owner not given away) and `in_place`
// allows the caller to overwrite it in place instead. `existing` is the target's status when it exists.
std::optional<Result> replace_by_rename(const std::string& target, const std::optional<struct stat>& existing,
                                        std::string_view content, InPlace in_place) {
  auto temp = TempFile::create(folder_of(target), name_of(target));
  if (!temp) {
    if (existing && may_not_create_in_folder(temp.error()) && in_place == InPlace::when_needed) return std::nullopt;
    return os_error(temp.error());
  }
  if (existing) {
    struct stat made {};
    if (::fstat(temp->fd(), &made) != 0) return os_error(errno);
    if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
        ::fchown(temp->fd(), existing->st_uid, existing->st_gid) != 0 && in_place == InPlace::when_needed)
      return std::nullopt;
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(temp->fd(), existing->st_mode & 07777) != 0) return os_error(errno);
  }
  if (auto written = write_all_at(temp->fd(), content, 0); !written) return written;
  return temp->finish_and_rename_to(target);
}

}  // namespace

Result write_whole_file(const std::string& path, std::string_view content, InPlace in_place) {
  if (path.find('\0') != std::string::npos) return std::unexpected(std::string(kNulInPathText));
  if (path.empty()) return os_error(ENOENT);
  auto target = follow_links(path);
  if (!target) return os_error(target.error());

  std::optional<struct stat> existing;
  if (struct stat status{}; ::lstat(target->c_str(), &status) == 0) existing = status;
  else if (errno != ENOENT) return os_error(errno);

  if ((existing && S_ISDIR(existing->st_mode)) || name_of(*target).empty()) return os_error(EISDIR);
  // A pipe or a device is no document, and a rename would destroy the node.
  if (existing && !S_ISREG(existing->st_mode)) return os_error(EINVAL);
  if (existing) {
    // The rename would replace a file that we may not write to.
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return os_error(errno);
    if (existing->st_nlink > 1 && in_place == InPlace::when_needed) return write_in_place(*target, content);
  }
  if (auto replaced = replace_by_rename(*target, existing, content, in_place)) return std::move(*replaced);
  return write_in_place(*target, content);
}

}  // namespace celdor
