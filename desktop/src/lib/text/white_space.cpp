/*
 * Trims whole code points from both ends and returns a view into the caller's text, which must
 * therefore outlive the result. The GLib calls that decode and step do not validate what they
 * read.
 */
#include "lib/text/white_space.hpp"

#include <glib.h>

namespace celdor {

bool is_unicode_white_space(char32_t c) {
  // The whole White_Space property of the Unicode Character Database (PropList.txt).
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && is_unicode_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // Text made only of white space arrives here with begin equal to end and gives an empty view.
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !is_unicode_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace celdor
