// Reference answers from GLib's own Unicode code, to hold the program's text functions against.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace celdor::fuzz {

// The Unicode White_Space property: the space, line and paragraph separators and U+0009..U+000D, U+0085.
inline bool white_space(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR: return true;
    default: return (c >= 0x09 && c <= 0x0D) || c == 0x85;
  }
}

// `text` (valid UTF-8) without the white space at either end, character by character.
inline std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const char* at = text.data() + begin;
    if (!white_space(g_utf8_get_char(at))) break;
    begin = static_cast<std::size_t>(g_utf8_next_char(at) - text.data());
  }
  while (end > begin) {
    std::size_t last = end - 1;
    while (last > begin && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    if (!white_space(g_utf8_get_char(text.data() + last))) break;
    end = last;
  }
  return text.substr(begin, end - begin);
}

// Valid UTF-8, NUL included (GLib's validator stops at NUL, so each piece is checked apart).
inline bool valid_utf8(std::string_view bytes) {
  for (;;) {
    const auto nul = bytes.find('\0');
    const auto piece = bytes.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    bytes.remove_prefix(nul + 1);
  }
}

}  // namespace celdor::fuzz
