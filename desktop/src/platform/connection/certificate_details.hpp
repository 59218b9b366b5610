// What the connection page shows of a certificate the engine refused: who it names, who signed it,
// when it is valid, its fingerprint, and why it was refused, in French.
#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

namespace celdor::platform {

// Why a certificate was refused, one French reason per flag.
inline constexpr std::string_view kReasonUnknownAuthority =
    "il n'est signé par aucune autorité de certification reconnue par le système (il est peut-être auto-signé)";
inline constexpr std::string_view kReasonWrongHost = "il a été émis pour un autre nom que celui du serveur";
inline constexpr std::string_view kReasonNotYetValid = "il n'est pas encore valide";
inline constexpr std::string_view kReasonExpired = "il a expiré";
inline constexpr std::string_view kReasonRevoked = "il a été révoqué";
inline constexpr std::string_view kReasonInsecure = "il repose sur un algorithme jugé peu sûr";
inline constexpr std::string_view kReasonUnverified = "il n'a pas pu être vérifié";

struct CertificateDetails {
  std::string subject;
  std::string issuer;
  std::string not_before;  // "JJ/MM/AAAA HH:MM UTC", empty when the certificate does not say
  std::string not_after;
  std::string sha256;  // of the DER certificate, upper-case byte pairs joined by colons
};

CertificateDetails describe_certificate(GTlsCertificate* certificate);

// The SHA-256 fingerprint as in CertificateDetails; empty when the certificate has no DER form.
std::string sha256_fingerprint(GTlsCertificate* certificate);

std::vector<std::string_view> refusal_reasons(GTlsCertificateFlags flags);

// Whether the user may choose to trust a certificate refused for `flags`: only one that nothing is
// wrong with but its signer being unknown here (a self-signed or private authority's). One issued
// for another name, out of its dates, revoked or weak says why and is never offered.
bool user_may_trust(GTlsCertificateFlags flags);

}  // namespace celdor::platform
