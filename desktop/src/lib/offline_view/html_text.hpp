// Text and attribute values as HTML that a parser can only read back as the same text.
#pragma once

#include <string>
#include <string_view>

namespace celdor::view {

// `text` with & < > " ' as character references and NUL as U+FFFD.
void append_escaped(std::string& out, std::string_view text);

// The same, each line break (CR LF, LF or CR) as <br>: a cell's text.
void append_escaped_lines(std::string& out, std::string_view text);

// The character a character reference in markdown names (&#233;, &#xE9;, &amp; and a few common
// names), escaped; any other name as the text it is.
void append_entity(std::string& out, std::string_view entity);

// The code point as UTF-8; U+FFFD for NUL, a surrogate or anything above U+10FFFF.
void append_utf8(std::string& out, char32_t c);

}  // namespace celdor::view
