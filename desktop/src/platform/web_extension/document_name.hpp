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

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

struct DocumentName {
  std::string address;                 // without the fragment; "" for a sandboxed document
  std::vector<std::string> ancestors;  // parent first, top last
};

// The document whose script runs now: the realm of the running call. Null when there is none, or
// when the realm's document has gone (a frame taken out of its page).
WebKitDOMDocument* running_document();

// The document a realm's `document` gave, as the engine knows it; null for anything else (null
// itself, where the realm's document has gone).
WebKitDOMDocument* document_of_value(JSCValue* value);

// The document that holds `node`, or `node` itself when it is one.
WebKitDOMDocument* document_of(WebKitDOMNode* node);

// The name of `document`; nothing when its own address is longer than a call may carry (its length
// then in `too_long`).
std::optional<DocumentName> name_document(WebKitDOMDocument* document, std::size_t* too_long);

// The name as the protocol carries it: "s" the address then "as" the ancestors, floating.
GVariant* address_variant(const DocumentName& name);
GVariant* ancestors_variant(const DocumentName& name);

// The name of the document that makes a call, for the calls of one frame's document: its address
// is read at every call, and the rest again whenever the document or its address differ from the
// last call's. Only a document that no other document holds keeps its name from one call to the
// next: a framed one is read whole each time, with the addresses of the documents that hold it,
// which change without its own changing.
class CallerName {
 public:
  // The name of the document `document` gives (document_of_value) as the protocol carries it, not
  // floating, and good until the next call; nothing when its address is longer than a call may
  // carry (its length then in `too_long`).
  struct Parts {
    GVariant* address;
    GVariant* ancestors;
  };
  std::optional<Parts> of(JSCValue* document, std::size_t* too_long);
  // The name kept from the last call, if it was kept: that of a document no other holds.
  std::optional<Parts> kept() const;

 private:
  const void* document_ = nullptr;  // the document named last, compared and never followed
  std::string url_;                 // its whole address when named
  GVariantPtr address_;
  GVariantPtr ancestors_;
};

}  // namespace celdor::platform
