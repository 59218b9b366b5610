// Asks the server whether it answers, from the program, so that the connection page can wait for
// it without being loaded again: the field the user is typing in keeps its focus and its text.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

struct ProbeOutcome {
  std::optional<std::string_view> cause;  // as network_cause() names it; nothing: the server answered
  std::string sha256;                     // the certificate presented, when it was refused
};

class ServerProbe {
 public:
  using Done = std::move_only_function<void(ProbeOutcome)>;
  // Whether to accept a certificate the system does not, for the address probed.
  using Trusted = std::function<bool(GTlsCertificate*)>;

  ServerProbe();
  // The probes under way are abandoned: their `done` is dropped, never called.
  ~ServerProbe();
  ServerProbe(const ServerProbe&) = delete;
  ServerProbe& operator=(const ServerProbe&) = delete;

  // A HEAD request to `address`, redirects followed; any HTTP answer counts as an answer.
  void probe(const std::string& address, Trusted trusted, Done done);

 private:
  struct Probe;
  static gboolean on_accept_certificate(SoupMessage*, GTlsCertificate* certificate, GTlsCertificateFlags,
                                        gpointer probe);
  static void on_sent(GObject* session, GAsyncResult* result, gpointer probe);

  GObjectPtr<SoupSession> session_;
  GObjectPtr<GCancellable> cancellable_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // what an abandoned probe's checks look at
};

}  // namespace celdor::platform
