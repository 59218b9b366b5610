/*
 * Turns a TLS certificate and the errors found in it into texts for the user, and decides whether
 * the user may accept it all the same. A detail that cannot be read becomes an empty string.
 */
#include "platform/connection/certificate_details.hpp"

#include <array>
#include <utility>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

struct GByteArrayUnref {
  void operator()(GByteArray* bytes) const { g_byte_array_unref(bytes); }
};
struct GDateTimeUnref {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
};

// Takes ownership of `time`; null gives an empty text.
std::string utc_text(GDateTime* time) {
  const std::unique_ptr<GDateTime, GDateTimeUnref> owned(time);
  if (!owned) return "";
  const std::unique_ptr<GDateTime, GDateTimeUnref> utc(g_date_time_to_utc(owned.get()));
  const GCharPtr text(g_date_time_format(utc.get(), "%d/%m/%Y %H:%M UTC"));
  return text ? text.get() : "";
}

std::string owned_text(gchar* text) {
  const GCharPtr owned(text);
  return owned ? owned.get() : "";
}

}  // namespace

std::string sha256_fingerprint(GTlsCertificate* certificate) {
  GByteArray* der_raw = nullptr;
  // g_object_get hands over a reference to the DER bytes, which `der` releases.
  g_object_get(certificate, "certificate", &der_raw, nullptr);
  const std::unique_ptr<GByteArray, GByteArrayUnref> der(der_raw);
  if (!der || der->len == 0) return "";
  const GCharPtr hex(g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len));
  std::string out;
  for (const char* digit = hex.get(); *digit; ++digit) {
    // Each byte takes three places with its colon: after "AB" the size is 2, so a colon precedes
    // the next digit, and again at size 5. Nothing follows the last pair, so 32 bytes give 95
    // characters.
    if (!out.empty() && out.size() % 3 == 2) out += ':';
    out += g_ascii_toupper(*digit);
  }
  return out;
}

CertificateDetails describe_certificate(GTlsCertificate* certificate) {
  return {owned_text(g_tls_certificate_get_subject_name(certificate)),
          owned_text(g_tls_certificate_get_issuer_name(certificate)),
          utc_text(g_tls_certificate_get_not_valid_before(certificate)),
          utc_text(g_tls_certificate_get_not_valid_after(certificate)), sha256_fingerprint(certificate)};
}

// Reasons come in the table's order, whatever the flags' values. The list is never empty: flags
// that match no row give kReasonUnverified.
std::vector<std::string_view> refusal_reasons(GTlsCertificateFlags flags) {
  static constexpr std::array<std::pair<GTlsCertificateFlags, std::string_view>, 7> kReasons = {{
      {G_TLS_CERTIFICATE_UNKNOWN_CA, kReasonUnknownAuthority},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, kReasonWrongHost},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, kReasonNotYetValid},
      {G_TLS_CERTIFICATE_EXPIRED, kReasonExpired},
      {G_TLS_CERTIFICATE_REVOKED, kReasonRevoked},
      {G_TLS_CERTIFICATE_INSECURE, kReasonInsecure},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, kReasonUnverified},
  }};
  std::vector<std::string_view> reasons;
  for (const auto& [flag, reason] : kReasons)
    if (flags & flag) reasons.push_back(reason);
  if (reasons.empty()) reasons.push_back(kReasonUnverified);
  return reasons;
}

// Equality, not a bit test: an unknown authority together with an expired date is not the user's
// to accept.
bool user_may_trust(GTlsCertificateFlags flags) { return flags == G_TLS_CERTIFICATE_UNKNOWN_CA; }

}  // namespace celdor::platform
