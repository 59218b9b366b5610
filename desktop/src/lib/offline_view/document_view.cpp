/*
 * Tells a document's kind from its path's suffix and renders one part of its bytes in the form of
 * that kind. Rendering takes the kind from the caller and never looks at the path; it settles the
 * text and the limits first, then hands both to one renderer.
 */
#include "lib/offline_view/document_view.hpp"

#include "lib/offline_view/kinds.hpp"
#include "lib/text/path_text.hpp"
#include "lib/text/utf8.hpp"

namespace celdor {
namespace {

// Only `path` is folded to lower case, so `suffix` must be given in lower case: "A.MD" matches
// ".md", but nothing matches ".MD".
bool ends_with_ascii_case(std::string_view path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  path.remove_prefix(path.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = path[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

DocumentKind document_kind(std::string_view path) {
  if (ends_with_ascii_case(path, ".md") || ends_with_ascii_case(path, ".markdown")) return DocumentKind::markdown;
  if (ends_with_ascii_case(path, ".csv")) return DocumentKind::csv;
  return DocumentKind::text;
}

std::string_view kind_name(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::markdown: return "markdown";
    case DocumentKind::csv: return "csv";
    case DocumentKind::text: return "text";
  }
  return "text";
}

ViewPart render_document_part(std::string_view bytes, DocumentKind kind, std::size_t index, const ViewLimits& limits) {
  // Most documents are text already: no copy for them.
  std::string repaired;
  std::string_view text = bytes;
  if (!is_utf8(bytes)) {
    repaired = path_text(bytes);
    // `text` now points into `repaired`, which is declared outside this block to outlive the
    // renderer's call.
    text = repaired;
  }
  // A cut of zero bytes would never end a part.
  const ViewLimits sizes{limits.part_bytes ? limits.part_bytes : 1, limits.slice_bytes ? limits.slice_bytes : 1};
  switch (kind) {
    case DocumentKind::markdown: return view::markdown_part(text, index, sizes);
    case DocumentKind::csv: return view::csv_part(text, index, sizes);
    // Leaves the switch for the plain text return below, which also serves a value outside the
    // enumerators.
    case DocumentKind::text: break;
  }
  return view::text_part(text, index, sizes);
}

}  // namespace celdor
