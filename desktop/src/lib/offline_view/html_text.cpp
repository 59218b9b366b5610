/*
 * Turns text into HTML by appending to a caller's string, which is never cleared here. Both
 * escaping functions run one shared loop that copies unchanged stretches whole and replaces single
 * bytes between them. Character references are decoded first, numeric ones through the UTF-8
 * encoder, and the result goes through the same escaping, so a decoded character cannot become
 * markup.
 */
#include "lib/offline_view/html_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace celdor::view {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What each byte becomes, or empty when it stays as it is.
constexpr std::string_view reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    case '\0': return kReplacement;
    default: return {};
  }
}

// Must flag the same bytes that reference() handles: a flagged byte without a case there would
// vanish from the output.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (const char c : {'&', '<', '>', '"', '\'', '\0'}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

template <bool kLines>
void append(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool line_break = kLines && (c == '\n' || c == '\r');
    // The cast keeps bytes from 0x80 up from being a negative index where char is signed.
    if (!kSpecial[static_cast<unsigned char>(c)] && !line_break) continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    if (!line_break) {
      out.append(reference(c));
    } else {
      out.append("<br>");
      // CR LF gives one <br>: for "a\r\nb", i moves from 1 to 2 and run becomes 3, so the LF is
      // neither copied nor seen again.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') run = ++i + 1;
    }
  }
  out.append(text.substr(run));
}

constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

}  // namespace

void append_escaped(std::string& out, std::string_view text) { append<false>(out, text); }

void append_escaped_lines(std::string& out, std::string_view text) { append<true>(out, text); }

void append_utf8(std::string& out, char32_t c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    out.append(kReplacement);
  } else if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_entity(std::string& out, std::string_view entity) {
  // Three bytes at least, so name is not empty when its front is read.
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return append_escaped(out, entity);
  std::string_view name = entity.substr(1, entity.size() - 2);
  if (name.front() == '#') {
    name.remove_prefix(1);
    int base = 10;
    if (!name.empty() && (name.front() == 'x' || name.front() == 'X')) base = 16, name.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value, base);
    // No digits, or something after them, leaves the reference as literal text. On overflow
    // from_chars still passes all the digits, so that case goes on.
    if (name.empty() || end != name.data() + name.size()) return append_escaped(out, entity);
    // A number too big for 32 bits is no character either.
    std::string decoded;
    append_utf8(decoded, error == std::errc{} ? static_cast<char32_t>(value) : char32_t{0x110000});
    // Escaped again, since &#60; decodes to a bare <, which must come out as &lt;.
    return append_escaped(out, decoded);
  }
  for (const auto& [known, text] : kNamed)
    if (name == known) return append_escaped(out, text);
  append_escaped(out, entity);
}

}  // namespace celdor::view
