// The loopback HTTP server the bench page is served from, and which it tells its figures to.
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <string>

namespace celdor::bench {

// Serves `page` at /bench.html as a cross-origin isolated document: without that the engine
// floors performance.now() to whole milliseconds, coarser than a page call's round trip. (The
// window tests' LoopbackServer sends no such headers.) Any other path is handed to `on_path` before
// its empty answer leaves, so the page's next step waits for what the bench does there.
class PageServer {
 public:
  PageServer(std::string page, std::function<void(const std::string& path)> on_path);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  // "http://127.0.0.1:<port>/bench.html?<query>"
  std::string page_url(const std::string& query) const;

 private:
  static void on_request(SoupServer*, SoupServerMessage*, const char* path, GHashTable*, gpointer self);
  std::string page_;
  std::function<void(const std::string&)> on_path_;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
};

}  // namespace celdor::bench
