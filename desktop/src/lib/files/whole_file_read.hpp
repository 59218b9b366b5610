// Reading a whole UTF-8 file in one string: the one reader of the program's documents and of the
// files it keeps for the desktop. Files are replaced whole by `write_whole_file`.
#pragma once

#include <expected>
#include <string>

namespace celdor {

struct ReadFailure {
  int error_number = 0;  // the system's, or 0 when the bytes or the path are at fault
  std::string text;      // the system error text, or what is wrong with the bytes or the path
};

// The whole file at `path`, which must be a regular file of UTF-8 text. A folder fails as the
// system says; a pipe or a device, which may never end, fails as invalid.
std::expected<std::string, ReadFailure> read_whole_text_file(const std::string& path);

}  // namespace celdor
