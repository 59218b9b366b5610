#include <gtest/gtest.h>

#include "lib/build_settings.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

TEST(StartPage, GoesToTheAddressFromTheEnvironment) {
  LoopbackServer server;
  TempDir data;
  ScopedEnv xdg("XDG_DATA_HOME", data.path());
  ScopedEnv url("KELVANTO_SERVER_URL", "  " + server.url("/from-env") + "\n");
  auto app = build_app(test_context({}, "index.html"));
  bool arrived = wait_for_page(*app, server.url("/from-env"));
  const char* u = webkit_web_view_get_uri(main_view(*app)); fprintf(stderr, "URI %s\n", u ? u : "(null)");
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(server.received("/from-env"));
}

}  // namespace
}  // namespace celdor::test
namespace celdor::test {
TEST(Debug, Invoke) {
  TempDir data;
  ScopedEnv xdg("XDG_DATA_HOME", data.path());
  auto app = build_app(test_context({{"/test.html", "<!DOCTYPE html><p>test"}}, "test.html"));
  ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
  auto r = run_script(main_view(*app), "return typeof window.celdor;");
  fprintf(stderr, "typeof %d %s\n", r.ok, r.value.c_str());
  r = invoke(main_view(*app), "'get_server_url'");
  fprintf(stderr, "invoke %d %s\n", r.ok, r.value.c_str());
}
}
