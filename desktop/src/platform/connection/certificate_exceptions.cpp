/*
 * Keeps the latest certificate refused in each view and lets the user turn that refusal into a
 * stored exception. A refusal is recorded under a fresh number, described to the page with it, and
 * trusted only when the page hands the same number back. Exceptions are stored by host and port,
 * but the engine is told of them by host alone, before a navigation or right after the user
 * agrees.
 */
#include "platform/connection/certificate_exceptions.hpp"

#include <utility>

#include "platform/acl/origin.hpp"
#include "platform/connection/certificate_details.hpp"
#include "platform/core/fill_text.hpp"

namespace celdor::platform {

CertificateExceptions::CertificateExceptions(WebKitWebContext* context, TrustedCertificates store)
    : context_(retain(context)), store_(std::move(store)) {}

// A view may outlive this object, and its "destroy" handler would then run on a dangling pointer.
CertificateExceptions::~CertificateExceptions() {
  for (auto& [view, refused] : refused_) g_signal_handlers_disconnect_by_data(view, this);
}

void CertificateExceptions::allow_for(std::string_view address) {
  const auto origin = web_origin(address);
  if (!origin || origin->scheme != "https") return;
  if (auto trusted = store_.find(origin->host, origin->port))
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), trusted->certificate.get(), origin->host.c_str());
}

// Compares fingerprints, so another certificate on the same host and port is not trusted, even if
// it names the same subject.
bool CertificateExceptions::trusts(std::string_view address, GTlsCertificate* certificate) const {
  const auto origin = web_origin(address);
  if (!origin || origin->scheme != "https" || !certificate) return false;
  const auto trusted = store_.find(origin->host, origin->port);
  return trusted && trusted->sha256 == sha256_fingerprint(certificate);
}

void CertificateExceptions::refused(WebKitWebView* view, std::string_view address, GTlsCertificate* certificate,
                                    GTlsCertificateFlags flags) {
  const auto origin = web_origin(address);
  // A refusal that cannot be recorded also drops the earlier one, which no longer matches what the
  // view shows.
  if (!origin || !certificate) return forget(view);
  // Connected with the view's first entry only; a later refusal replaces the entry and keeps the
  // handler.
  if (!refused_.contains(view))
    g_signal_connect(view, "destroy", G_CALLBACK(&CertificateExceptions::on_view_destroyed), this);
  // Numbers start at 1 and are not reused: if certificate A was shown as 1 and B then replaces it
  // as 2, a page still answering 1 gets kCertificateReplaced from trust().
  refused_[view] = Refused{++last_number_, origin->host, origin->port, retain(certificate), flags};
}

void CertificateExceptions::forget(WebKitWebView* view) {
  if (refused_.erase(view)) g_signal_handlers_disconnect_by_data(view, this);
}

void CertificateExceptions::on_view_destroyed(GtkWidget* view, gpointer self) {
  static_cast<CertificateExceptions*>(self)->forget(WEBKIT_WEB_VIEW(view));
}

nlohmann::json CertificateExceptions::describe(WebKitWebView* view) const {
  const auto found = refused_.find(view);
  if (found == refused_.end()) return nullptr;
  const Refused& refused = found->second;
  const CertificateDetails details = describe_certificate(refused.certificate.get());
  const auto trusted = store_.find(refused.host, refused.port);
  nlohmann::json reasons = nlohmann::json::array();
  for (const auto reason : refusal_reasons(refused.flags)) reasons.push_back(reason);
  return {{"shown", refused.number},
          {"host", refused.host},
          {"port", refused.port},
          {"subject", details.subject},
          {"issuer", details.issuer},
          {"not_before", details.not_before},
          {"not_after", details.not_after},
          {"sha256", details.sha256},
          {"reasons", std::move(reasons)},
          {"may_trust", user_may_trust(refused.flags)},
          {"trusted_sha256", trusted ? nlohmann::json(trusted->sha256) : nlohmann::json(nullptr)}};
}

std::expected<void, std::string> CertificateExceptions::trust(WebKitWebView* view, std::uint64_t shown) {
  const auto found = refused_.find(view);
  if (found == refused_.end()) return std::unexpected(std::string(kNoCertificateShown));
  const Refused& refused = found->second;
  if (refused.number != shown) return std::unexpected(std::string(kCertificateReplaced));
  if (!user_may_trust(refused.flags)) {
    // What keeps it from being trusted: not its unknown signer, which the user may overlook.
    const auto reasons =
        refusal_reasons(static_cast<GTlsCertificateFlags>(refused.flags & ~G_TLS_CERTIFICATE_UNKNOWN_CA));
    // With UNKNOWN_CA (1) and EXPIRED (8) set, flags are 9 and the mask leaves 8, so the message
    // gives the expiry.
    return std::unexpected(fill_text(kCertificateNotTrustable, {reasons.front()}));
  }
  // Stored first: if that fails, the engine is not told, and no exception holds for this run
  // alone.
  if (auto stored = store_.trust(refused.host, refused.port, refused.certificate.get()); !stored) return stored;
  webkit_web_context_allow_tls_certificate_for_host(context_.get(), refused.certificate.get(), refused.host.c_str());
  return {};
}

}  // namespace celdor::platform
