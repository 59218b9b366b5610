/*
 * Runs openssl to make a key and a self-signed certificate, notes the certificate's fingerprint,
 * then serves one fixed page over HTTPS for whatever path is asked. Failed steps are reported as
 * test expectations. Requests are answered from the main loop, so a test has to iterate it before
 * the list of asked paths grows.
 */
#include "support/self_signed_server.hpp"

#include <gtest/gtest.h>

#include "run_program.hpp"

namespace celdor::test {
namespace {

bool is_ip_address(const std::string& name) { return g_hostname_is_ip_address(name.c_str()); }

}  // namespace

SelfSignedServer::SelfSignedServer(const TempDir& folder, unsigned port, const std::string& name) {
  const std::string cert = folder.file("cert.pem"), key = folder.file("key.pem");
  const std::string alt_name = (is_ip_address(name) ? "subjectAltName=IP:" : "subjectAltName=DNS:") + name;
  const auto made = run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                 cert, "-days", "1", "-subj", "/CN=" + name, "-addext", alt_name});
  EXPECT_TRUE(made.succeeded) << made.output;
  const auto fingerprint = run_program({"openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"});
  EXPECT_TRUE(fingerprint.succeeded) << fingerprint.output;
  // "sha256 Fingerprint=AB:CD:...\n"
  const auto equals = fingerprint.output.find('=');
  // 32 bytes make 64 hex digits and 31 colons, 95 characters, which leaves out the final newline.
  if (equals != std::string::npos) sha256_ = fingerprint.output.substr(equals + 1, 95);

  GError* error = nullptr;
  auto certificate = platform::adopt(g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error));
  EXPECT_TRUE(certificate) << (error ? error->message : "");
  g_clear_error(&error);
  server_ = platform::adopt(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", certificate.get(), nullptr)));
  soup_server_add_handler(
      server_.get(), nullptr,
      +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer pages) {
        if (std::string(soup_server_message_get_method(message)) == "GET")
          static_cast<std::vector<std::string>*>(pages)->emplace_back(path);
        soup_server_message_set_status(message, 200, nullptr);
        // The literal is 36 bytes long and outlives every response, so it is sent without a copy.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC,
                                         "<title>serveur</title><p>serveur</p>", 36);
      },
      &pages_asked_, nullptr);
  EXPECT_TRUE(soup_server_listen_local(
      server_.get(), port,
      static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY), &error))
      << (error ? error->message : "");
  g_clear_error(&error);
  GSList* uris = soup_server_get_uris(server_.get());
  // With port 0 the system picks the port, so the real one is read back from the listening
  // address.
  if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

// Disconnecting comes first because the handler writes to pages_asked_, which is destroyed before
// server_.
SelfSignedServer::~SelfSignedServer() { soup_server_disconnect(server_.get()); }

}  // namespace celdor::test
