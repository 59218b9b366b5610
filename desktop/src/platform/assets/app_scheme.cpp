/*
 * Answers the engine's requests for the program's own scheme from the embedded assets.
 * Registration hands WebKit a small record with the assets and the policy. A request is then
 * checked for its address first and for who asked second, and only after that is the asset opened
 * and sent. The same URL test serves both checks: on the requested address and on the page the
 * view shows.
 */
#include "platform/assets/app_scheme.hpp"

#include <libsoup/soup.h>

#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

GUriPtr parse(std::string_view url) {
  return GUriPtr(g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr));
}

// Handed to WebKit as the handler's data, together with the function that frees it. It owns the
// policy but only refers to the assets.
struct Served {
  const Assets& assets;
  std::optional<std::string> csp;
};

void finish(WebKitURISchemeRequest* request, const std::string& mime_type, std::string bytes, guint status,
            const char* reason, const std::optional<std::string>& csp = std::nullopt) {
  // The memory stream holds its own reference to the bytes, so they stay valid while the engine
  // reads them after this function has returned.
  const GBytesPtr body = bytes_of(std::move(bytes));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body.get()));
  auto response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body.get()))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), mime_type.c_str());
  if (csp) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Whether the program's own pages asked: the view shows one of them (or the program is loading
// one into it), and no other origin is named as the requester. The engine keeps remote pages from
// loading the scheme, all but a synchronous XMLHttpRequest, which carries the page's Origin.
bool asked_by_own_page(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!shown || !is_app_url(shown)) return false;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return !origin || resolve_app_url("/").starts_with(std::string(origin) + "/");
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& served = *static_cast<const Served*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (uri && path && is_app_url(uri)) {
    // Checked before the asset is looked up, so a refused page gets 403 whether or not the path
    // exists.
    if (!asked_by_own_page(request)) {
      finish(request, "text/plain", {}, 403, "Forbidden");
      return;
    }
    // A missing asset and one that does not decompress both end in the 404 below.
    if (auto asset = served.assets.open(path)) {
      finish(request, asset->mime_type, std::move(asset->bytes), 200, "OK", served.csp);
      return;
    }
  }
  finish(request, "text/plain", {}, 404, "Not Found");
}

}  // namespace

std::string resolve_app_url(std::string_view url_or_path) {
  // Only text with a scheme parses, so a bare path falls through to be completed.
  if (auto uri = parse(url_or_path)) return std::string(url_or_path);
  std::string url = std::string(kAppScheme) + "://" + std::string(kAppHost);
  if (!url_or_path.starts_with('/')) url += '/';
  return url + std::string(url_or_path);
}

bool is_app_url(std::string_view url) {
  auto uri = parse(url);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  return scheme && host && g_ascii_strcasecmp(scheme, std::string(kAppScheme).c_str()) == 0 &&
         std::string_view(host) == kAppHost && g_uri_get_port(uri.get()) == -1 && !g_uri_get_userinfo(uri.get());
}

void register_app_scheme(WebKitWebContext* context, const Assets& assets, std::optional<std::string> csp) {
  const std::string scheme(kAppScheme);
  auto [served, forget] = owned_data(std::make_unique<Served>(assets, std::move(csp)));
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, served, forget);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace celdor::platform
