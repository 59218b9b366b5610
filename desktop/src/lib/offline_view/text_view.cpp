// Plain text: one <pre class="text"> per slice, cut at line ends, a line longer than a part or a
// slice at a character boundary.
#include <algorithm>
#include <cstring>

#include "lib/offline_view/html_text.hpp"
#include "lib/offline_view/kinds.hpp"

namespace celdor::view {
namespace {

// The HTML parser drops a newline right after <pre>: this one, so that none of the text is lost.
constexpr std::string_view kOpen = "<pre class=\"text\">\n";
constexpr std::string_view kOpenContinued = "<pre class=\"text continued\">\n";
constexpr std::string_view kClose = "</pre>";

// Where the stretch that begins at `start` ends: the first line end at least `limit` bytes on,
// unless the rest of that line is longer than `limit` again; then `limit` bytes on, moved back
// to the start of a character.
std::size_t stretch_end(std::string_view text, std::size_t start, std::size_t limit) {
  if (text.size() - start <= limit) return text.size();
  const std::size_t at = start + limit;
  const std::size_t reach = std::min(limit, text.size() - at + 1);
  if (const void* nl = std::memchr(text.data() + at - 1, '\n', reach))
    return static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1;
  std::size_t cut = at;
  while (cut > start + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

ViewPart text_part(std::string_view text, std::size_t index, const ViewLimits& limits) {
  ViewPart part;
  part.total = text.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < index && start < text.size(); ++i) start = stretch_end(text, start, limits.part_bytes);
  part.shown_until = text.size();
  if (start >= text.size()) return part;

  const std::size_t end = stretch_end(text, start, limits.part_bytes);
  part.shown_until = end;
  part.more = end < text.size();
  // A piece is a line, or a slice's worth of a longer one.
  std::string html;
  for (std::size_t at = start; at < end;) {
    std::size_t piece_end;
    if (const void* nl = std::memchr(text.data() + at, '\n', std::min(end - at, limits.slice_bytes)))
      piece_end = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1;
    else piece_end = stretch_end(text.substr(0, end), at, limits.slice_bytes);
    if (html.empty()) html = start == 0 && part.slices.empty() ? kOpen : kOpenContinued;
    append_escaped(html, text.substr(at, piece_end - at));
    at = piece_end;
    if (html.size() >= limits.slice_bytes || at == end) {
      html.append(kClose);
      part.slices.push_back(std::move(html));
      html.clear();
    }
  }
  return part;
}

}  // namespace celdor::view
