#include <gtest/gtest.h>

#include "lib/startup/app_context.hpp"
#include "platform/services/opener.hpp"

namespace celdor {
namespace {

TEST(OpenerScope, OpensOnlyTheProgramsFourKindsOfAddress) {
  static const platform::Context context = *app_context();
  const platform::Scope* scope = context.acl.scope("opener");
  ASSERT_NE(scope, nullptr);
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a?b=c#d", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:someone@example.org?subject=Hi", true},
      {"tel:+33123456789", true},
      {"https://exämple.org/caf\u00e9", true},
      {"file:///etc/passwd", false},
      {"ftp://example.org/file", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<p>x", false},
      {"celdor://localhost/index.html", false},
      {"HTTPS://example.org/", false},
      {"Mailto:someone@example.org", false},
      {"https:example.org", false},
      {" https://example.org/", false},
      {"https://example.org/ ", false},
      {"https://example.org/\nfile:///etc/passwd", false},
      {"https://example.org/\t", false},
      {"https://example.org/\u00a0", false},
      {"https://example.org/\u2028", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(platform::opener_allows(scope, url), allowed) << url;
  EXPECT_FALSE(platform::opener_allows(scope, std::string_view("https://example.org/\0x", 22)));
}

TEST(OpenerScope, DeniedEntriesWinAndNoScopeOpensNothing) {
  const auto entries = [](const char* text) { return nlohmann::json::parse(text).get<std::vector<nlohmann::json>>(); };
  const platform::Scope scope{entries(R"([{"url": "https://*"}, {"pattern": "mailto:*"}, "tel:*"])"),
                              entries(R"([{"url": "https://blocked.example/*"}])")};
  EXPECT_TRUE(platform::opener_allows(&scope, "https://example.org/"));
  EXPECT_FALSE(platform::opener_allows(&scope, "https://blocked.example/x"));
  EXPECT_FALSE(platform::opener_allows(&scope, "mailto:a@example.org"));  // not a "url" entry
  EXPECT_FALSE(platform::opener_allows(&scope, "tel:1"));
  EXPECT_FALSE(platform::opener_allows(nullptr, "https://example.org/"));
}

}  // namespace
}  // namespace celdor
