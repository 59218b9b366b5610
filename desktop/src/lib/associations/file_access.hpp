// The file work of the registration that is its own: folders and reading. Every error is the
// system error text of what failed. Files are replaced whole by `write_whole_file`.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace celdor {

// The folder with all its missing parents; an existing folder is no error.
std::expected<void, std::string> create_folders(const std::string& path);

// The whole file as UTF-8 text. A file that is not there, or whose folder is not there, reads as
// the empty text.
std::expected<std::string, std::string> read_text_or_empty(const std::string& path);

}  // namespace celdor
