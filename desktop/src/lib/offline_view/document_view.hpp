// A local document as read-only HTML, for the connection page to show while the server is away.
// The document may be hostile: the HTML holds only a fixed set of tags and attributes, every text
// and attribute value escaped, nothing that fetches or runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace celdor {

enum class DocumentKind { markdown, csv, text };

// By the path's suffix, ASCII case-insensitive: .md and .markdown are markdown, .csv is csv,
// anything else is text.
DocumentKind document_kind(std::string_view path);
std::string_view kind_name(DocumentKind kind);  // "markdown", "csv", "text"

struct ViewPart {
  // HTML fragments in order, each a run of whole elements that stands alone (an element cut
  // between two slices or parts is closed, and opened again with class="continued").
  std::vector<std::string> slices;
  std::size_t shown_until = 0;  // bytes of the (repaired) text covered by this part and those before
  std::size_t total = 0;        // bytes of the (repaired) text
  bool more = false;            // whether part `index + 1` exists
};

inline constexpr std::size_t kPartBytes = std::size_t{2} << 20;    // source bytes per part, about
inline constexpr std::size_t kSliceBytes = std::size_t{64} << 10;  // HTML bytes per slice, about

// The sizes a view is cut at; the defaults are the page's, smaller ones let tests and the fuzz
// target cut small documents.
struct ViewLimits {
  std::size_t part_bytes = kPartBytes;
  std::size_t slice_bytes = kSliceBytes;
};

// Part `index` (0-based) of the view of `bytes`: any bytes, invalid UTF-8 first repaired (each
// maximal invalid subpart one U+FFFD). Each call renders from the start of the text, so the parts
// 0, 1, ... of the same bytes show every element once, in order. A part past the end has no
// slices and more=false.
ViewPart render_document_part(std::string_view bytes, DocumentKind kind, std::size_t index,
                              const ViewLimits& limits = {});

}  // namespace celdor
