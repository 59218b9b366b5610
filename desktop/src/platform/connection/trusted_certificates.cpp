/*
 * Keeps certificates in one JSON file, looked up by host and port. Lookup and saving both start
 * from read_entries, so nothing is cached between calls. A lookup checks the stored fingerprint
 * against the stored certificate before handing it out; a save rebuilds the whole list in memory,
 * then replaces the file.
 */
#include "platform/connection/trusted_certificates.hpp"

#include <glib/gstdio.h>

#include <nlohmann/json.hpp>

#include "platform/connection/certificate_details.hpp"
#include "platform/core/fill_text.hpp"
#include "platform/core/strict_json.hpp"

namespace celdor::platform {
namespace {

constexpr int kFileMode = 0600;
constexpr int kFolderMode = 0700;

// The file's list of entries; empty when it is missing or is not what this program writes.
nlohmann::json read_entries(const std::string& file) {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &raw, &length, nullptr)) return nlohmann::json::array();
  const GCharPtr text(raw);
  auto parsed = read_strict_json(std::string_view(text.get(), length));
  if (!parsed || !parsed->is_object()) return nlohmann::json::array();
  auto entries = parsed->find("certificates");
  return entries != parsed->end() && entries->is_array() ? *entries : nlohmann::json::array();
}

// The match is exact, with no wildcard or case folding: an entry for port 443 does not serve 8443,
// and a port stored as the string "443" matches nothing.
bool names(const nlohmann::json& entry, std::string_view host, int port) {
  if (!entry.is_object()) return false;
  const auto entry_host = entry.find("host");
  const auto entry_port = entry.find("port");
  return entry_host != entry.end() && entry_host->is_string() && *entry_host == host && entry_port != entry.end() &&
         entry_port->is_number_integer() && *entry_port == port;
}

// `entry` must be an object; find() ensures it by calling names() first. A missing or non-string
// member reads as "".
std::string text_member(const nlohmann::json& entry, const char* name) {
  const auto member = entry.find(name);
  return member != entry.end() && member->is_string() ? member->get<std::string>() : "";
}

}  // namespace

std::optional<TrustedCertificate> TrustedCertificates::find(std::string_view host, int port) const {
  if (!file_) return std::nullopt;
  for (const auto& entry : read_entries(*file_)) {
    if (!names(entry, host, port)) continue;
    const std::string pem = text_member(entry, "pem");
    const std::string sha256 = text_member(entry, "sha256");
    auto certificate = adopt(g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), nullptr));
    // The first matching entry decides: when it is damaged the search ends here, and later entries
    // are not tried.
    if (!certificate || sha256.empty() || sha256_fingerprint(certificate.get()) != sha256) return std::nullopt;
    return TrustedCertificate{sha256, std::move(certificate)};
  }
  return std::nullopt;
}

std::expected<void, std::string> TrustedCertificates::trust(std::string_view host, int port,
                                                            GTlsCertificate* certificate) const {
  if (!file_) return std::unexpected(std::string(kTrustNoFolder));
  gchar* pem_raw = nullptr;
  // g_object_get hands over a newly allocated string, which `pem` then frees.
  g_object_get(certificate, "certificate-pem", &pem_raw, nullptr);
  const GCharPtr pem(pem_raw);
  if (!pem) return std::unexpected(fill_text(kTrustWriteFailed, {*file_, "certificat illisible"}));

  // With a:443 and b:443 stored, trusting b:443 again keeps a:443 and appends the new b:443, so a
  // pair is not listed twice. Entries that are not objects are dropped.
  nlohmann::json kept = nlohmann::json::array();
  for (auto& entry : read_entries(*file_))
    if (entry.is_object() && !names(entry, host, port)) kept.push_back(std::move(entry));
  kept.push_back({{"host", host}, {"port", port}, {"sha256", sha256_fingerprint(certificate)}, {"pem", pem.get()}});
  const std::string text = nlohmann::json{{"certificates", std::move(kept)}}.dump(2) + "\n";

  const GCharPtr folder(g_path_get_dirname(file_->c_str()));
  // An existing folder counts as success and keeps its mode; kFolderMode applies only to folders
  // created here.
  if (g_mkdir_with_parents(folder.get(), kFolderMode) != 0)
    return std::unexpected(fill_text(kTrustFolderFailed, {folder.get(), g_strerror(errno)}));
  GError* raw_error = nullptr;
  // Through a new file renamed over the old one, born private: never a moment readable by others.
  if (!g_file_set_contents_full(file_->c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, kFileMode, &raw_error)) {
    const GErrorPtr error(raw_error);
    return std::unexpected(fill_text(kTrustWriteFailed, {*file_, error->message}));
  }
  return {};
}

}  // namespace celdor::platform
