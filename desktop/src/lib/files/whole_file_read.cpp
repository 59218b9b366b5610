#include "lib/files/whole_file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "lib/text/utf8.hpp"
#include "platform/core/system_error.hpp"
#include "platform/core/unique_fd.hpp"

namespace celdor {

using platform::kInvalidUtf8Text;
using platform::kNulInPathText;
using platform::system_error_text;
using platform::UniqueFd;
namespace {

constexpr std::size_t kMinimumRoom = std::size_t{64} << 10;

// Reads up to `room` more bytes onto the end of `text`, straight into its buffer. Returns the
// error number, or 0; `filled` says whether the room was used up (the file may go on).
int read_more(int fd, std::string& text, std::size_t room, bool& filled) {
  const std::size_t start = text.size();
  int error = 0;
  text.resize_and_overwrite(start + room, [&](char* data, std::size_t size) {
    std::size_t used = start;
    while (used < size) {
      const ssize_t n = ::read(fd, data + used, size - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    return used;
  });
  filled = text.size() == start + room;
  return error;
}

}  // namespace

// Sized from the file's status so that a regular file is read without growing; one byte more lets
// the end show without a second buffer.
std::expected<FileStart, ReadFailure> read_file_start(const std::string& path, std::size_t limit) {
  const auto failure = [](int error) { return std::unexpected(ReadFailure{error, system_error_text(error)}); };
  if (path.find('\0') != std::string::npos) return std::unexpected(ReadFailure{0, kNulInPathText});
  // Non-blocking, so that a pipe without a writer cannot hold up the window at the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return failure(errno);

  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failure(errno);
  // A folder fails at the read with the system's own error. Pipes and devices are no documents and
  // may never end (/dev/zero).
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return failure(EINVAL);

  FileStart start;
  start.size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  start.modified_ms = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
  // One byte past the limit tells a file that goes on from one that ends there.
  const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  std::size_t room = kMinimumRoom;
  if (start.size > 0) room = static_cast<std::size_t>(std::min<std::uint64_t>(start.size, wanted - 1)) + 1;

  std::string& text = start.bytes;
  for (bool filled = true; filled && text.size() < wanted;
       room = std::min(std::max(text.size(), kMinimumRoom), wanted - text.size())) {
    if (int error = read_more(fd.get(), text, room, filled)) return failure(error);
  }
  if (text.size() > limit) {
    text.resize(limit);
    start.whole = false;
  }
  return start;
}

std::expected<std::string, ReadFailure> read_whole_text_file(const std::string& path) {
  auto start = read_file_start(path, std::numeric_limits<std::size_t>::max());
  if (!start) return std::unexpected(std::move(start.error()));
  if (!is_utf8(start->bytes)) return std::unexpected(ReadFailure{0, kInvalidUtf8Text});
  return std::move(start->bytes);
}

}  // namespace celdor
