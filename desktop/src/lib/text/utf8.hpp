// Whether bytes are UTF-8 text, for documents read whole.
#pragma once

#include <string_view>

namespace celdor {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). NUL is a character like any other.
bool is_utf8(std::string_view bytes);

}  // namespace celdor
