#include "lib/associations/file_access.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "lib/commands/unique_fd.hpp"
#include "lib/text/system_error.hpp"
#include "lib/text/utf8.hpp"

namespace celdor {
namespace {

std::unexpected<std::string> failure(int error_number) { return std::unexpected(system_error_text(error_number)); }

std::expected<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (n == 0) return std::unexpected(std::string(kShortWriteText));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The file that `path` names in the end, so that a rename replaces it and not a link to it.
std::string final_target(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target(real);
  std::free(real);
  return target;
}

}  // namespace

std::expected<void, std::string> create_folders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return failure(error.value());
  return {};
}

std::expected<std::string, std::string> read_text_or_empty(const std::string& path) {
  // Non-blocking, so that a pipe without a writer cannot hold the command up at the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return std::string();
    return failure(errno);
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failure(errno);
  // A folder fails at the read with the system's own error; a pipe or a device (/dev/zero) may never end.
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return failure(EINVAL);
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!is_utf8(text)) return std::unexpected(std::string(kInvalidUtf8Text));
  return text;
}

std::expected<void, std::string> replace_whole(const std::string& path, std::string_view text) {
  const std::string target = final_target(path);
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The folder may allow the rename over a file that the user made read-only.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return failure(errno);

  std::string temporary = folder + "." + name + ".XXXXXX";
  UniqueFd fd(g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0666));
  if (!fd) return failure(errno);

  const auto written = [&]() -> std::expected<void, std::string> {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && ::fchmod(fd.get(), status.st_mode & 07777) != 0) return failure(errno);
    if (auto result = write_all(fd.get(), text); !result) return result;
    // The new content must be on the disk before the name points at it.
    if (::fsync(fd.get()) != 0) return failure(errno);
    if (const int error = fd.close()) return failure(error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return failure(errno);
    return {};
  }();
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace celdor
