// Whether bytes are UTF-8 text, for documents read whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace celdor {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). NUL is a character like any other.
bool is_utf8(std::string_view bytes);

// Length of the well-formed sequence starting at `at`, or 0 when there is none; `valid_prefix`
// then receives the length of the maximal subpart (the longest prefix that could still have
// begun a well-formed sequence, at least 1).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at, std::size_t& valid_prefix);

}  // namespace celdor
