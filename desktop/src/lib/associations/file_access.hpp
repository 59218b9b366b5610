// Reading the registration's files. Every error is the system error text of what failed. Folders
// are made by `create_folders` and files replaced whole by `write_whole_file`.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace celdor {

// The whole file as UTF-8 text. A file that is not there, or whose folder is not there, reads as
// the empty text.
std::expected<std::string, std::string> read_text_or_empty(const std::string& path);

}  // namespace celdor
