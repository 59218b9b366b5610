/*
 * Reads which document is asking from a GVariant sent by the web process, then judges whether it
 * and the documents around it are of one origin. Reading only checks the shape of the message; the
 * origins are compared separately, in is_of_page_origin.
 */
#include "platform/acl/asking_document.hpp"

#include <algorithm>

#include "platform/acl/origin.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

// The origin two addresses must share: the web origin of http(s), else scheme and host as written
// (the program's own pages). Nothing for an address without one.
std::optional<std::string> origin_key(const std::string& address) {
  // The port is part of the key, so two ports of one host are different origins.
  if (const auto origin = web_origin(address))
    return origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port);
  const GUriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) return std::nullopt;
  return std::string(g_uri_get_scheme(uri.get())) + "://" + g_uri_get_host(uri.get());
}

}  // namespace

std::optional<AskingDocument> read_asking_document(GVariant* params, std::size_t first) {
  // The count is checked before any child is fetched, as an index past the end is not allowed.
  // With `first` at 2, five members are needed; further ones are ignored.
  if (!params || !g_variant_is_container(params) || g_variant_n_children(params) < first + 3) return std::nullopt;
  const GVariantPtr address_value(g_variant_get_child_value(params, first));
  const GVariantPtr ancestors(g_variant_get_child_value(params, first + 1));
  const GVariantPtr token(g_variant_get_child_value(params, first + 2));
  if (!g_variant_is_of_type(address_value.get(), G_VARIANT_TYPE_STRING) ||
      !g_variant_is_of_type(ancestors.get(), G_VARIANT_TYPE_STRING_ARRAY) ||
      !g_variant_is_of_type(token.get(), G_VARIANT_TYPE_UINT64))
    return std::nullopt;
  AskingDocument document;
  document.address = g_variant_get_string(address_value.get(), nullptr);
  document.token = g_variant_get_uint64(token.get());
  for (gsize i = 0; i < g_variant_n_children(ancestors.get()); ++i) {
    const char* ancestor = nullptr;
    // "&s" lends a pointer into the variant's own data; emplace_back makes the copy that lets the
    // document outlive `params`.
    g_variant_get_child(ancestors.get(), i, "&s", &ancestor);
    document.ancestors.emplace_back(ancestor);
  }
  return document;
}

bool is_of_page_origin(const AskingDocument& document) {
  const auto origin = origin_key(document.address);
  // The test of `origin` itself is needed because two missing origins compare equal: without it, a
  // sandboxed document under another would pass. A document with no ancestors needs only an origin
  // of its own.
  return origin &&
         std::ranges::all_of(document.ancestors, [&](const std::string& a) { return origin_key(a) == origin; });
}

}  // namespace celdor::platform
