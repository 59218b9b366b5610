// How the web process names a document to the UI process (see protocol/bridge_messages.hpp): read from the
// engine's own objects, never from anything a page's script can set. The one place that reads the
// DOM through WebKitGTK 4.1's DOM API, which later versions removed.
#pragma once

#include <glib.h>
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace celdor::platform {

struct DocumentName {
  std::string address;                 // without the fragment; "" for a sandboxed document
  std::vector<std::string> ancestors;  // parent first, top last
};

// The document whose script runs now: the realm of the running call. Null when there is none, or
// when the realm's document has gone (a frame taken out of its page).
WebKitDOMDocument* running_document();

// The document that holds `node`, or `node` itself when it is one.
WebKitDOMDocument* document_of(WebKitDOMNode* node);

// The name of `document`; nothing when its own address is longer than a call may carry (its length
// then in `too_long`).
std::optional<DocumentName> name_document(WebKitDOMDocument* document, std::size_t* too_long);

// The name as the protocol carries it: "s" the address then "as" the ancestors, floating.
GVariant* address_variant(const DocumentName& name);
GVariant* ancestors_variant(const DocumentName& name);

}  // namespace celdor::platform
