// The connection page's offer to trust the certificate that the server could not be loaded with.
// The certificate the engine refused stays here, in the program, bound to the view and the load it
// was refused for: the page can only ask to trust the one it was shown, by the number it was shown
// under, never name a certificate or a host of its own.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/connection/trusted_certificates.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

inline constexpr std::string_view kNoCertificateShown = "Aucun certificat refusé n'est affiché";
inline constexpr std::string_view kCertificateReplaced =
    "Le serveur a présenté un autre certificat entre-temps : vérifiez-le avant de lui faire confiance";
inline constexpr std::string_view kCertificateNotTrustable = "Ce certificat ne peut pas être accepté : {}";

class CertificateExceptions {
 public:
  CertificateExceptions(WebKitWebContext* context, TrustedCertificates store);
  ~CertificateExceptions();
  CertificateExceptions(const CertificateExceptions&) = delete;
  CertificateExceptions& operator=(const CertificateExceptions&) = delete;

  // Before one of the program's own pages sends a view to the server at `address`: the engine
  // accepts the certificate trusted for exactly that host and port, if there is one. The engine
  // knows hosts only, so this is the one place where it is told, and only for the port stored.
  void allow_for(std::string_view address);

  // Whether `certificate` is the one trusted for exactly the host and port of `address`.
  bool trusts(std::string_view address, GTlsCertificate* certificate) const;

  // The engine refused `certificate` for the server's `address` in `view`.
  void refused(WebKitWebView* view, std::string_view address, GTlsCertificate* certificate, GTlsCertificateFlags flags);
  // `view` shows something else now, or has gone.
  void forget(WebKitWebView* view);

  // For the connection page of `view`: the certificate refused there, why, whether the user may
  // trust it, and the fingerprint trusted for that host and port before, if any; null when none.
  nlohmann::json describe(WebKitWebView* view) const;

  // Trusts the certificate refused in `view`, which the page showed as `shown`, for its host and
  // port from now on and at every start; the French reason when it is not done.
  std::expected<void, std::string> trust(WebKitWebView* view, std::uint64_t shown);

 private:
  struct Refused {
    std::uint64_t number = 0;
    std::string host;
    int port = 0;
    GObjectPtr<GTlsCertificate> certificate;
    GTlsCertificateFlags flags{};
  };
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  GObjectPtr<WebKitWebContext> context_;
  TrustedCertificates store_;
  std::map<WebKitWebView*, Refused> refused_;
  std::uint64_t last_number_ = 0;
};

}  // namespace celdor::platform
