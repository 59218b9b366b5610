// Trimming by the Unicode White_Space property.
#pragma once

#include <string_view>

namespace celdor {

bool is_unicode_white_space(char32_t c);

// `text` (valid UTF-8) without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

}  // namespace celdor
