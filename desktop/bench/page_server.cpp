/*
 * Serves one page from memory over loopback HTTP and turns requests for other paths into
 * callbacks. The constructor registers a single handler, listens, and then learns the port that
 * page_url puts into addresses. Requests are handled from the GLib main loop, so nothing is
 * answered while that loop stands still.
 */
#include "page_server.hpp"

namespace celdor::bench {

PageServer::PageServer(std::string page, std::function<void(const std::string&)> on_path)
    : page_(std::move(page)), on_path_(std::move(on_path)), server_(soup_server_new(nullptr, nullptr)) {
  // The null path makes this the handler for every path; `this` travels as its data, so the object
  // must stay at one address.
  soup_server_add_handler(server_, nullptr, &PageServer::on_request, this, nullptr);
  // Port 0 lets the system pick a free port, read back below from the server's own URIs.
  soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server_);
  if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

PageServer::~PageServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::string PageServer::page_url(const std::string& query) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/bench.html?" + query;
}

void PageServer::on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* self = static_cast<PageServer*>(data);
  soup_server_message_set_status(message, 200, nullptr);
  if (std::string(path) != "/bench.html") {
    self->on_path_(path);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "", 0);
    return;
  }
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Cross-Origin-Opener-Policy", "same-origin");
  soup_message_headers_replace(headers, "Cross-Origin-Embedder-Policy", "require-corp");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, self->page_.data(),
                                   self->page_.size());
}

}  // namespace celdor::bench
