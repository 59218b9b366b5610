/*
 * Tells a download from a page by two tests on the response: its Content-Disposition header, then
 * whether the engine can show its type.
 */
#include "platform/window/download_response.hpp"

#include <libsoup/soup.h>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  char* raw_disposition = nullptr;
  // No headers, or no Content-Disposition that can be read, means no attachment: the type alone
  // then decides.
  if (!headers || !soup_message_headers_get_content_disposition(headers, &raw_disposition, nullptr)) return false;
  const GCharPtr disposition(raw_disposition);
  return g_ascii_strcasecmp(disposition.get(), "attachment") == 0;
}

}  // namespace

bool is_download_response(WebKitResponsePolicyDecision* decision) {
  return is_attachment(webkit_response_policy_decision_get_response(decision)) ||
         !webkit_response_policy_decision_is_mime_type_supported(decision);
}

}  // namespace celdor::platform
