// Local paths from file URLs, for choosers that answer with a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace celdor {

// The percent-decoded path of a file URL whose host is empty or "localhost", as the system's
// bytes; nothing for any other URL (another scheme or host, no hierarchical path, or a decoded
// NUL, which no path can hold).
std::optional<std::string> local_path_from_url(std::string_view url);

}  // namespace celdor
