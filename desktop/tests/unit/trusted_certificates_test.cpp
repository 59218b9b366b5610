// The certificates trusted from the connection page: one per host and port, in a private file,
// and nothing trusted from a damaged one.
#include "platform/connection/trusted_certificates.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/connection/certificate_details.hpp"
#include "run_program.hpp"
#include "test_files.hpp"

namespace celdor::platform {
namespace {

using test::read_file;
using test::TempDir;

// A new self-signed certificate, made by openssl in `folder`.
GObjectPtr<GTlsCertificate> make_certificate(const TempDir& folder, const std::string& name) {
  const std::string cert = folder.file(name + ".pem"), key = folder.file(name + ".key");
  const auto made = test::run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                       "-out", cert, "-days", "1", "-subj", "/CN=" + name});
  // EXPECT, because ASSERT cannot be used in a function that returns a value. If openssl fails,
  // the certificate comes back null and the callers' own ASSERT stops the test.
  EXPECT_TRUE(made.succeeded) << made.output;
  return adopt(g_tls_certificate_new_from_file(cert.c_str(), nullptr));
}

class TrustedCertificatesTest : public ::testing::Test {
 protected:
  // The order of these members matters: each is initialised from the one above it. Nothing in the
  // fixture makes the folders named in the path, so the first `trust` has to cope without them.
  TempDir folder_;
  std::string file_ = folder_.file("donnees/com.kelvanto.celdor/trusted-certificates.json");
  TrustedCertificates store_{file_};
};

TEST_F(TrustedCertificatesTest, KeepsOneCertificatePerHostAndPortInAPrivateFile) {
  auto first = make_certificate(folder_, "premier");
  auto second = make_certificate(folder_, "second");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(store_.trust("127.0.0.1", 8443, first.get()));
  struct stat status {};
  ASSERT_EQ(::stat(file_.c_str(), &status), 0);
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type. Only the owner may read or write.
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  const auto found = store_.find("127.0.0.1", 8443);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->sha256, sha256_fingerprint(first.get()));
  EXPECT_TRUE(g_tls_certificate_is_same(found->certificate.get(), first.get()));
  // Exactly that host and port.
  EXPECT_FALSE(store_.find("127.0.0.1", 9443));
  EXPECT_FALSE(store_.find("localhost", 8443));

  // Another port keeps its own; the same host and port get the new one in place of the old.
  ASSERT_TRUE(store_.trust("127.0.0.1", 9443, second.get()));
  ASSERT_TRUE(store_.trust("127.0.0.1", 8443, second.get()));
  EXPECT_EQ(store_.find("127.0.0.1", 8443)->sha256, sha256_fingerprint(second.get()));
  EXPECT_EQ(store_.find("127.0.0.1", 9443)->sha256, sha256_fingerprint(second.get()));
  // Both ports now hold the second certificate, so the first must be gone from the file itself and
  // not merely hidden behind a newer entry.
  EXPECT_EQ(read_file(file_).find(sha256_fingerprint(first.get())), std::string::npos);
  // Checked again because a rewrite may put a new file in place, which needs the private mode too.
  ASSERT_EQ(::stat(file_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(TrustedCertificatesTest, ADamagedFileTrustsNothingAndIsReplacedByTheNextChoice) {
  auto certificate = make_certificate(folder_, "serveur");
  ASSERT_TRUE(certificate);
  ASSERT_TRUE(store_.trust("127.0.0.1", 8443, certificate.get()));
  const auto good = nlohmann::json::parse(read_file(file_));
  const auto entry = good.at("certificates").at(0);
  // Copies the valid entry and changes one member, so that member alone is the reason for the
  // refusal.
  auto with = [&](const char* member, nlohmann::json value) {
    auto changed = entry;
    changed[member] = std::move(value);
    return nlohmann::json{{"certificates", {changed}}}.dump();
  };
  // Covers text that is not JSON, wrong types at each level, entries with one bad member, a file
  // cut in half and one with bytes after its end. Port 8443.5 matters because a plain conversion
  // to an integer would make it 8443 and match. The list is complete before the loop starts to
  // overwrite the file it reads from.
  const std::string damaged[] = {
      "",
      "{",
      "[]",
      "null",
      "{\"certificates\": {}}",
      "{\"certificates\": [1, \"x\", null]}",
      with("pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
      with("pem", 42),
      with("sha256", "AB:CD"),
      with("sha256", nullptr),
      with("port", "8443"),
      with("port", 8443.5),
      read_file(file_).substr(0, read_file(file_).size() / 2),
      read_file(file_) + '\0' + "{}",
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text.substr(0, 80));
    test::write_file(file_, text);
    // The same store object is asked each time, so the answer has to follow what the file holds
    // now and not what was trusted earlier.
    EXPECT_FALSE(store_.find("127.0.0.1", 8443));
  }
  // The file still holds the last damaged text, which must not prevent a new choice from being
  // saved.
  ASSERT_TRUE(store_.trust("127.0.0.1", 8443, certificate.get()));
  EXPECT_TRUE(store_.find("127.0.0.1", 8443));
}

TEST(TrustedCertificatesWithoutAFolder, TrustNothingAndSaySo) {
  TempDir folder;
  auto certificate = make_certificate(folder, "serveur");
  ASSERT_TRUE(certificate);
  // Without a path there is nowhere to keep a choice: `find` gives nothing, and `trust` reports
  // the reason instead of seeming to succeed.
  const TrustedCertificates nowhere(std::nullopt);
  EXPECT_FALSE(nowhere.find("127.0.0.1", 8443));
  EXPECT_EQ(nowhere.trust("127.0.0.1", 8443, certificate.get()).error(), kTrustNoFolder);
}

}  // namespace
}  // namespace celdor::platform
