#include "platform/web_extension/document_name.hpp"

#include <cstring>

#include "platform/bridge/call_limits.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace celdor::platform {
namespace {

// Deeper than any page nests its frames: beyond, the chain is cut and "" stands for the rest.
constexpr int kMaxFrameDepth = 32;

// The address as a call carries it, or nothing when too long. The fragment is the page's own
// state, never who it is: it is left out. A sandboxed document (an opaque origin, whose domain is
// empty) speaks for no site, whatever its address: "".
std::optional<std::string> address_of(WebKitDOMDocument* document, std::size_t* too_long) {
  GCharPtr domain(webkit_dom_document_get_domain(document));
  if (!domain || !*domain) return std::string();
  GCharPtr url(webkit_dom_document_get_url(document));
  if (!url) return std::string();
  const std::size_t length = std::strcspn(url.get(), "#");
  if (length > kMaxCallerAddressBytes) {
    *too_long = length;
    return std::nullopt;
  }
  return std::string(url.get(), length);
}

// The document whose frame holds `document`, read through the frame's element: the engine's own
// link, which no script can redefine, and which it keeps whatever the two documents' origins.
WebKitDOMDocument* parent_of(WebKitDOMDocument* document) {
  auto window = adopt(webkit_dom_document_get_default_view(document));
  WebKitDOMElement* owner = window ? webkit_dom_dom_window_get_frame_element(window.get()) : nullptr;
  return owner ? webkit_dom_node_get_owner_document(WEBKIT_DOM_NODE(owner)) : nullptr;
}

}  // namespace

WebKitDOMDocument* running_document() {
  JSCContext* context = jsc_context_get_current();
  if (!context) return nullptr;
  auto value = adopt(jsc_context_get_value(context, "document"));
  return document_of_value(value.get());
}

WebKitDOMDocument* document_of_value(JSCValue* value) {
  // A realm whose frame has gone has no document: nothing to ask the engine about.
  if (!value || !jsc_value_is_object(value)) return nullptr;
  WebKitDOMNode* node = webkit_dom_node_for_js_value(value);
  return node && WEBKIT_DOM_IS_DOCUMENT(node) ? WEBKIT_DOM_DOCUMENT(node) : nullptr;
}

WebKitDOMDocument* document_of(WebKitDOMNode* node) {
  if (!node) return nullptr;
  if (WEBKIT_DOM_IS_DOCUMENT(node)) return WEBKIT_DOM_DOCUMENT(node);
  return webkit_dom_node_get_owner_document(node);
}

std::optional<DocumentName> name_document(WebKitDOMDocument* document, std::size_t* too_long) {
  auto address = address_of(document, too_long);
  if (!address) return std::nullopt;
  DocumentName name{std::move(*address), {}};
  WebKitDOMDocument* parent = parent_of(document);
  for (int depth = 0; parent; ++depth, parent = parent_of(parent)) {
    std::size_t ignored = 0;
    if (depth == kMaxFrameDepth) {
      name.ancestors.emplace_back();
      break;
    }
    name.ancestors.push_back(address_of(parent, &ignored).value_or(std::string()));
  }
  return name;
}

GVariant* address_variant(const DocumentName& name) { return g_variant_new_string(name.address.c_str()); }

GVariant* ancestors_variant(const DocumentName& name) {
  std::vector<const char*> texts;
  texts.reserve(name.ancestors.size());
  for (const auto& ancestor : name.ancestors) texts.push_back(ancestor.c_str());
  return g_variant_new_strv(texts.data(), static_cast<gssize>(texts.size()));
}

std::optional<CallerName::Parts> CallerName::of(JSCValue* document_value, std::size_t* too_long) {
  WebKitDOMDocument* document = document_of_value(document_value);
  const GCharPtr url(document ? webkit_dom_document_get_url(document) : nullptr);
  // The same document at the same address: the same name. While a document lives, what else its
  // name is made of stays as it was, its frame's place and whether it speaks for a site.
  if (document && document == document_ && url && url_ == url.get()) return Parts{address_.get(), ancestors_.get()};
  document_ = nullptr;
  auto name = document ? name_document(document, too_long) : DocumentName{};
  if (!name) return std::nullopt;
  address_ = adopt_variant(address_variant(*name));
  ancestors_ = adopt_variant(ancestors_variant(*name));
  if (document && url && name->ancestors.empty()) {
    document_ = document;
    url_ = url.get();
  }
  return Parts{address_.get(), ancestors_.get()};
}

std::optional<CallerName::Parts> CallerName::kept() const {
  if (!document_) return std::nullopt;
  return Parts{address_.get(), ancestors_.get()};
}

}  // namespace celdor::platform

G_GNUC_END_IGNORE_DEPRECATIONS
