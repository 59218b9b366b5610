// Paths and file names handed to a page: the system's bytes as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace celdor {

// `bytes` as UTF-8, each maximal invalid subsequence replaced by one U+FFFD (the Unicode
// standard's recommended practice); valid text passes unchanged.
std::string path_text(std::string_view bytes);

}  // namespace celdor
