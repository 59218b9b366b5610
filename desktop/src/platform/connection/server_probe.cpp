/*
 * Sends an asynchronous HEAD request and reports its outcome through a callback. The state of each
 * request lives in its own heap object, which passes to the pending call and comes back in
 * on_sent, so it does not depend on the prober still existing. A refused certificate is noted
 * during the handshake, before the result is known.
 */
#include "platform/connection/server_probe.hpp"

#include <memory>
#include <utility>

#include "platform/connection/certificate_details.hpp"
#include "platform/connection/load_failures.hpp"
#include "platform/core/glib_data.hpp"

namespace celdor::platform {
namespace {

constexpr unsigned kProbeTimeoutSeconds = 15;

}  // namespace

struct ServerProbe::Probe {
  std::weak_ptr<bool> prober;  // `trusted` may need what went with it
  Trusted trusted;
  Done done;
  std::string sha256;
  GObjectPtr<SoupMessage> message;
};

ServerProbe::ServerProbe()
    : session_(adopt(soup_session_new_with_options("timeout", kProbeTimeoutSeconds, nullptr))),
      cancellable_(adopt(g_cancellable_new())) {}

// Each pending on_sent still runs afterwards, but sees the cancellation and leaves without calling
// `done`.
ServerProbe::~ServerProbe() { g_cancellable_cancel(cancellable_.get()); }

void ServerProbe::probe(const std::string& address, Trusted trusted, Done done) {
  auto message = adopt(soup_message_new(SOUP_METHOD_HEAD, address.c_str()));
  // An address that cannot be parsed gives no message; `done` then runs before probe() returns.
  if (!message) return done(ProbeOutcome{kCauseUnreachable, ""});
  auto probe = std::make_unique<Probe>(Probe{alive_, std::move(trusted), std::move(done), "", std::move(message)});
  SoupMessage* sent = probe->message.get();
  g_signal_connect(sent, "accept-certificate", G_CALLBACK(&ServerProbe::on_accept_certificate), probe.get());
  soup_session_send_async(session_.get(), sent, G_PRIORITY_DEFAULT, cancellable_.get(), &ServerProbe::on_sent,
                          callback_data(std::move(probe)));
}

gboolean ServerProbe::on_accept_certificate(SoupMessage*, GTlsCertificate* certificate, GTlsCertificateFlags,
                                            gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  probe->sha256 = sha256_fingerprint(certificate);
  // The expiry check comes first, as `trusted` may capture objects destroyed along with the
  // prober.
  return !probe->prober.expired() && probe->trusted && probe->trusted(certificate);
}

void ServerProbe::on_sent(GObject* session, GAsyncResult* result, gpointer data) {
  const auto probe = take_callback_data<Probe>(data);
  g_signal_handlers_disconnect_by_data(probe->message.get(), probe.get());
  GError* raw_error = nullptr;
  const auto body = adopt(soup_session_send_finish(SOUP_SESSION(session), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  if (!error) return probe->done(ProbeOutcome{std::nullopt, ""});
  const auto cause = network_cause(error.get());
  // The fingerprint goes out only with a certificate failure: a timeout after an accepted
  // exception reports an empty one.
  probe->done(
      ProbeOutcome{cause.value_or(kCauseUnreachable), cause == kCauseCertificate ? probe->sha256 : std::string()});
}

}  // namespace celdor::platform
