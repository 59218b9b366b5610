// Reading a whole UTF-8 file in one string: the one reader of the program's documents and of the
// files it keeps for the desktop. Files are replaced whole by `write_whole_file`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace celdor {

struct ReadFailure {
  int error_number = 0;  // the system's, or 0 when the bytes or the path are at fault
  std::string text;      // the system error text, or what is wrong with the bytes or the path
};

// The first `limit` bytes of the file at `path`, whatever they hold, with what its status says;
// the same files fail as for read_whole_text_file.
struct FileStart {
  std::string bytes;
  bool whole = true;             // false when the file goes on past `limit`
  std::uint64_t size = 0;        // in bytes, as the system says when the file is opened
  std::int64_t modified_ms = 0;  // the last change, in milliseconds since 1970 (UTC)
};
std::expected<FileStart, ReadFailure> read_file_start(const std::string& path, std::size_t limit);

// The whole file at `path`, which must be a regular file of UTF-8 text. A folder fails as the
// system says; a pipe or a device, which may never end, fails as invalid.
std::expected<std::string, ReadFailure> read_whole_text_file(const std::string& path);

}  // namespace celdor
