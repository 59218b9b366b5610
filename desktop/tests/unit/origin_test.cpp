#include "platform/acl/origin.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace celdor::platform {
namespace {

TEST(WebOrigin, IsSchemeHostAndPortInOneSpelling) {
  struct Case {
    const char* url;
    std::optional<WebOrigin> origin;
  };
  const Case cases[] = {
      {"https://celdor.example/celdor.php", WebOrigin{"https", "celdor.example", 443}},
      {"https://celdor.example:443/", WebOrigin{"https", "celdor.example", 443}},
      {"HTTPS://Celdor.EXAMPLE:8443/x?y#z", WebOrigin{"https", "celdor.example", 8443}},
      {"http://127.0.0.1:8080/app", WebOrigin{"http", "127.0.0.1", 8080}},
      {"http://localhost/", WebOrigin{"http", "localhost", 80}},
      {"http://[::1]:9000/", WebOrigin{"http", "::1", 9000}},
      {"https://user:secret@celdor.example/", WebOrigin{"https", "celdor.example", 443}},
      {"http://127.0.0.1@evil.example/", WebOrigin{"http", "evil.example", 80}},
      {"celdor://localhost/index.html", std::nullopt},
      {"blob:https://celdor.example/1f0e", std::nullopt},
      {"about:blank", std::nullopt},
      {"about:srcdoc", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///home/user/a.md", std::nullopt},
      {"ftp://celdor.example/", std::nullopt},
      {"https:///path", std::nullopt},
      {"celdor.example/app", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(web_origin(url), origin) << url;
}

TEST(WebOrigin, TrustsHttpsAnywhereAndHttpOnThisMachineOnly) {
  // clang-format off
  const std::pair<const char*, bool> cases[] = {
      {"https://celdor.example/celdor.php", true},
      {"https://celdor.example:8443/", true},
      {"https://203.0.113.7/", true},
      {"https://[2001:db8::1]/", true},
      {"http://localhost:8080/", true},
      {"HTTP://LOCALHOST/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.0.0.1/", true},
      {"http://127.255.255.254:1/", true},
      {"http://[::1]:8080/", true},
      {"http://user@localhost/", true},
      {"http://celdor.example/", false},
      {"http://192.168.1.10:8080/", false},
      {"http://10.0.0.1/", false},
      {"http://0.0.0.0:8080/", false},
      {"http://128.0.0.1/", false},
      {"http://[::2]/", false},
      {"http://[::ffff:7f00:1]/", false},  // 127.0.0.1 mapped into IPv6: not the written form
      {"http://127.1/", false},             // the engine writes it 127.0.0.1
      {"http://localhost.celdor.example/", false},
      {"http://app.localhost/", false},
      {"http://localhost./", false},
      {"http://localhost@celdor.example/", false},
      {"http://127.0.0.1.celdor.example/", false},
      {"ws://localhost/", false},
      {"celdor://localhost/index.html", false},
  };
  // clang-format on
  for (const auto& [url, trusted] : cases) {
    const auto origin = web_origin(url);
    EXPECT_EQ(origin && may_be_trusted(*origin), trusted) << url;
  }
}

}  // namespace
}  // namespace celdor::platform
