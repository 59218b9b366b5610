// The file work of the registration. Every error is the system error text of what failed.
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

// Writes a new file beside the one at `path` (following symbolic links) and renames it over it, so
// that a failed or interrupted write leaves the former content whole. The file keeps its
// permission bits; a new one gets 0666 less the umask. A file the user may not write is refused.
std::expected<void, std::string> replace_whole(const std::string& path, std::string_view text);

}  // namespace celdor
