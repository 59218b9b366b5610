// A document that asks something of the program, as the web process names it: the one that made a
// call, that the user's click reached, that is about to print or read the clipboard, or that lies
// under a context menu. Never the window's address: a window holds many documents.
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace celdor::platform {

struct AskingDocument {
  std::string address;                 // without the fragment; "" for a sandboxed document
  std::vector<std::string> ancestors;  // the documents that hold it: parent first, top last
  std::uint64_t token = 0;             // which document of its frame it is; 0 when not known

  // The top document of its window: the last ancestor, or itself.
  const std::string& top() const { return ancestors.empty() ? address : ancestors.back(); }
};

// The document in the members of `params` from `first` on: address (s), ancestors (as), token (t).
// Nothing for anything else.
std::optional<AskingDocument> read_asking_document(GVariant* params, std::size_t first = 0);

// Whether the document and every document that holds it share one origin: the page itself or a
// frame of its origin. False for a sandboxed document or one under a sandboxed one.
bool is_of_page_origin(const AskingDocument& document);

}  // namespace celdor::platform
