// The certificates the user chose to trust on the connection page: each for exactly one host and
// port, kept in a file of the program's data folder that only the user can read (0600).
#pragma once

#include <gio/gio.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// The file's name inside the program's data folder.
inline constexpr const char* kTrustedCertificatesFileName = "trusted-certificates.json";

inline constexpr std::string_view kTrustFolderFailed = "Création impossible du dossier {} : {}";
inline constexpr std::string_view kTrustWriteFailed = "Enregistrement impossible dans {} : {}";
inline constexpr std::string_view kTrustNoFolder = "Aucun dossier de données où garder ce certificat";

struct TrustedCertificate {
  std::string sha256;  // as sha256_fingerprint() writes it
  GObjectPtr<GTlsCertificate> certificate;
};

class TrustedCertificates {
 public:
  // `file`: where they are kept; nothing when the program has no data folder (then none is).
  explicit TrustedCertificates(std::optional<std::string> file) : file_(std::move(file)) {}

  // The certificate trusted for exactly `host` and `port`, read from the file now. Nothing when
  // none is, or the file or its entry is damaged (a certificate that does not parse, or whose
  // fingerprint is not the one stored with it).
  std::optional<TrustedCertificate> find(std::string_view host, int port) const;

  // Trusts `certificate` for `host` and `port`, in place of the one trusted for them before; the
  // others stay. A damaged file is replaced. The French reason when nothing could be written.
  std::expected<void, std::string> trust(std::string_view host, int port, GTlsCertificate* certificate) const;

 private:
  std::optional<std::string> file_;
};

}  // namespace celdor::platform
