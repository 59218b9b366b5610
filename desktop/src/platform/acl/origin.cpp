/*
 * Reduces an address to a comparable origin and decides whether that origin may be trusted.
 * Lower-casing and filling in the default port happen while the origin is built, so the later
 * checks compare plain text without folding case themselves.
 */
#include "platform/acl/origin.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) { return g_ascii_tolower(c); });
  return out;
}

}  // namespace

std::optional<WebOrigin> web_origin(std::string_view url) {
  const GUriPtr uri(g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return std::nullopt;
  const std::string scheme = ascii_lower(g_uri_get_scheme(uri.get()));
  // Zero marks any other scheme and makes the check below return nothing. With the default, https
  // on "Example.com" without a port equals https on "example.com" with port 443.
  const int default_port = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
  const char* host = g_uri_get_host(uri.get());
  if (!default_port || !host || !*host) return std::nullopt;
  const int port = g_uri_get_port(uri.get());
  return WebOrigin{scheme, ascii_lower(host), port == -1 ? default_port : port};
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  // Only the plain written forms: "127.1" or "::ffff:127.0.0.1" are not read as loopback here.
  const bool ipv4 = std::ranges::all_of(host, [](char c) { return g_ascii_isdigit(c) || c == '.'; });
  if (!ipv4) return host == "::1";
  const auto address = adopt(g_inet_address_new_from_string(std::string(host).c_str()));
  return address && g_inet_address_get_family(address.get()) == G_SOCKET_FAMILY_IPV4 &&
         g_inet_address_get_is_loopback(address.get());
}

bool may_be_trusted(const WebOrigin& origin) {
  return origin.scheme == "https" || (origin.scheme == "http" && is_loopback_host(origin.host));
}

}  // namespace celdor::platform
