// An HTTPS server on the loopback address with a certificate of its own, made for the test and
// signed by nobody the system trusts.
#pragma once

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"
#include "test_files.hpp"

namespace celdor::test {

class SelfSignedServer {
 public:
  // A new certificate in `folder` (one per folder), issued to `name` (an IP address or a DNS
  // name), served on `port` (0: a free one).
  explicit SelfSignedServer(const TempDir& folder, unsigned port = 0, const std::string& name = "127.0.0.1");
  ~SelfSignedServer();
  SelfSignedServer(const SelfSignedServer&) = delete;
  SelfSignedServer& operator=(const SelfSignedServer&) = delete;

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  unsigned port() const { return port_; }
  // The paths asked of it with GET (the program's probes ask with HEAD).
  const std::vector<std::string>& pages_asked() const { return pages_asked_; }
  // The SHA-256 fingerprint of its certificate as openssl writes it (AB:CD:...).
  const std::string& sha256() const { return sha256_; }

 private:
  platform::GObjectPtr<SoupServer> server_;
  unsigned port_ = 0;
  std::string sha256_;
  std::vector<std::string> pages_asked_;
};

}  // namespace celdor::test
