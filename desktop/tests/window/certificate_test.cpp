// The server's own certificate, which the system does not know: shown on the connection page,
// trusted there for exactly its host and port, at every start, and never for another certificate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/acl/origin.hpp"
#include "platform/connection/certificate_details.hpp"
#include "platform/window/window.hpp"
#include "support/harness.hpp"
#include "support/self_signed_server.hpp"

namespace celdor::test {
namespace {

constexpr const char* kConnectionPage = "celdor://localhost/connection.html";

std::string text_of(const ScriptResult& result) {
  if (!result.ok) return "";
  auto value = nlohmann::json::parse(result.value, nullptr, false);
  return value.is_string() ? value.get<std::string>() : "";
}

class ServerCertificate : public ::testing::Test {
 protected:
  void start() {
    app_ = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(app_);
  }
  WebKitWebView* view() { return main_view(*app_); }
  std::string shown() {
    const char* uri = webkit_web_view_get_uri(view());
    return uri ? uri : "";
  }
  bool shows_connection_page() { return shown().starts_with(kConnectionPage); }
  // The connection page's title and certificate, once it shows them.
  std::string certificate_text() {
    std::string text;
    run_until(
        [&] {
          text = text_of(run_script(view(),
                                    "const section = document.getElementById('certificate');"
                                    "return section.hidden ? '' : document.getElementById('title').innerText + "
                                    "'\\n' + document.getElementById('explanation').innerText + '\\n' + "
                                    "section.innerText;",
                                    1s));
          return !text.empty();
        },
        10s);
    return text;
  }
  void click_trust() {
    ASSERT_TRUE(run_script(view(), "document.getElementById('trust').click(); return true;", 1s).ok);
  }
  // Whether the server's page is shown and may call the program, as the server the window trusts.
  void expect_granted(const std::string& address) {
    ASSERT_TRUE(wait_for_page(*app_, address));
    ASSERT_TRUE(run_until([&] { return app_->window("main")->server_origin() == platform::web_origin(address); }));
    const auto answer = invoke(view(), "'get_server_url'");
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(text_of(answer), address);
  }
  std::string store() const { return data_dir_.file("com.kelvanto.celdor/trusted-certificates.json"); }

  TempDir home_dir_;
  ScopedEnv home_{"HOME", home_dir_.path()};
  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.path()};
  std::unique_ptr<platform::Application> app_;
};

TEST_F(ServerCertificate, TrustedFromTheConnectionPageThenAtEveryStartWithoutAQuestion) {
  TempDir certificate_dir;
  SelfSignedServer server(certificate_dir);
  const std::string address = server.url("/editeur");
  ScopedEnv server_url("KELVANTO_SERVER_URL", address);
  start();
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
  const std::string text = certificate_text();
  for (const std::string& expected :
       {std::string("Certificat non valide"), std::string("CN=127.0.0.1"), server.sha256(),
        std::string(platform::kReasonUnknownAuthority), "accepté pour 127.0.0.1:" + std::to_string(server.port()),
        std::string("Faire confiance à ce certificat")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in " << text;
  EXPECT_TRUE(server.pages_asked().empty());

  click_trust();
  expect_granted(address);
  EXPECT_EQ(server.pages_asked(), std::vector<std::string>{"/editeur"});
  struct stat status {};
  ASSERT_EQ(::stat(store().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_NE(read_file(store()).find(server.sha256()), std::string::npos);

  // A new start with the same folders: trusted before its first load, without a question.
  app_.reset();
  start();
  std::vector<std::string> loads;
  g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer out) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<std::vector<std::string>*>(out)->emplace_back(webkit_web_view_get_uri(view));
                   }),
                   &loads);
  expect_granted(address);
  for (const auto& load : loads) EXPECT_FALSE(load.starts_with(kConnectionPage)) << load;
  g_signal_handlers_disconnect_by_data(view(), &loads);
}

TEST_F(ServerCertificate, AnotherCertificateOnTheSameHostAndPortIsRefusedUntilTheUserDecides) {
  TempDir first_dir, second_dir;
  auto first = std::make_unique<SelfSignedServer>(first_dir);
  const unsigned port = first->port();
  const std::string first_sha256 = first->sha256();
  const std::string address = first->url("/editeur");
  ScopedEnv server_url("KELVANTO_SERVER_URL", address);
  start();
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
  ASSERT_FALSE(certificate_text().empty());
  click_trust();
  expect_granted(address);
  const std::string trusted = read_file(store());

  first.reset();
  SelfSignedServer second(second_dir, port);
  ASSERT_EQ(second.url("/editeur"), address);
  ASSERT_NE(second.sha256(), first_sha256);
  // In the same run, where the engine was told of the first certificate for this host, and at the
  // next start: the second one is refused, both fingerprints are shown, nothing is trusted.
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "next start" : "same run");
    if (restarted) {
      app_.reset();
      start();
    } else {
      app_->restart_window("main");
    }
    ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
    const std::string text = certificate_text();
    for (const std::string& expected :
         {std::string("Le certificat du serveur a changé"), std::string("Empreinte enregistrée\n") + first_sha256,
          std::string("Empreinte présentée\n") + second.sha256(), std::string("Faire confiance au nouveau certificat")})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in " << text;
    run_for(1s);  // the page stays: no page of that server is shown, none may call
    EXPECT_TRUE(shows_connection_page()) << shown();
    EXPECT_TRUE(second.pages_asked().empty());
    EXPECT_EQ(read_file(store()), trusted);
  }

  // The user decides: the new certificate takes the old one's place for this host and port.
  click_trust();
  expect_granted(address);
  EXPECT_EQ(read_file(store()).find(first_sha256), std::string::npos);
  EXPECT_NE(read_file(store()).find(second.sha256()), std::string::npos);
}

// A certificate issued for another name says why, and cannot be trusted from the page, even by a
// page that asks for it directly.
TEST_F(ServerCertificate, ACertificateForAnotherNameSaysWhyAndIsNotOffered) {
  TempDir certificate_dir;
  SelfSignedServer server(certificate_dir, 0, "autre.example");
  ScopedEnv server_url("KELVANTO_SERVER_URL", server.url("/editeur"));
  start();
  ASSERT_TRUE(run_until([&] { return shows_connection_page(); }, 10s)) << shown();
  const std::string text = certificate_text();
  EXPECT_NE(text.find("CN=autre.example"), std::string::npos) << text;
  EXPECT_NE(text.find(platform::kReasonWrongHost), std::string::npos) << text;
  EXPECT_EQ(text.find("Faire confiance"), std::string::npos) << text;

  const auto described = run_script(view(), "return await celdor.invoke('describe_certificate');", 5s);
  ASSERT_TRUE(described.ok) << described.value;
  const auto shown_number = nlohmann::json::parse(described.value).at("shown").get<std::uint64_t>();
  for (const auto& [number, refusal] :
       {std::pair{shown_number,
                  std::string("Ce certificat ne peut pas être accepté : ") + std::string(platform::kReasonWrongHost)},
        std::pair{shown_number + 1, std::string(platform::kCertificateReplaced)}}) {
    const auto refused = invoke(view(), "'trust_certificate'", "{shown: " + std::to_string(number) + "}");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.value.find(refusal), std::string::npos) << refused.value;
  }
  EXPECT_FALSE(std::filesystem::exists(store()));
  EXPECT_TRUE(server.pages_asked().empty());
}

}  // namespace
}  // namespace celdor::test
