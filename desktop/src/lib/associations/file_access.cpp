#include "lib/associations/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/text/utf8.hpp"
#include "platform/core/system_error.hpp"
#include "platform/core/unique_fd.hpp"

namespace celdor {

using platform::kInvalidUtf8Text;
using platform::system_error_text;
using platform::UniqueFd;
namespace {

std::unexpected<std::string> failure(int error_number) { return std::unexpected(system_error_text(error_number)); }

}  // namespace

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

}  // namespace celdor
