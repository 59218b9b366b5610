/*
 * Checks which address the start page sends the window to. Each test sets KELVANTO_SERVER_URL or
 * unsets it, builds the application on index.html and compares the result of
 * start_page_destination with the expected address. The environment wins over the config file, and
 * the built-in address is used when neither gives one, when the answer is no web address, or when
 * the page can't get an answer. The variables and the config file must be in place before
 * build_app.
 */
#include <gtest/gtest.h>

#include "lib/build_settings.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

class StartPage : public ::testing::Test {
 protected:
  // Declared first because both variables below take their paths from it. A fresh home for each
  // test means no config file exists unless the test writes one.
  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  ScopedEnv home_env_{"HOME", home_.path()};
  LoopbackServer server_;
};

TEST_F(StartPage, GoesToTheAddressFromTheEnvironment) {
  // The spaces and the line break around the address must be gone from the destination.
  ScopedEnv url("KELVANTO_SERVER_URL", "  " + server_.url("/from-env") + "\n");
  // A valid second source, so the test shows precedence and not just that the variable is read.
  home_.write(".config/kelvanto-celdor/config.json", R"({"server_url": ")" + server_.url("/from-file") + "\"}");
  auto app = build_app(test_context({}, "index.html"));
  EXPECT_EQ(start_page_destination(*app), server_.url("/from-env"));
  EXPECT_TRUE(server_.received("/from-env"));
  EXPECT_FALSE(server_.received("/from-file"));
}

TEST_F(StartPage, GoesToTheAddressFromTheConfigFile) {
  // Unset explicitly, so that a value from the environment the tests run in can't decide the
  // result.
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  home_.write(".config/kelvanto-celdor/config.json", R"({"server_url": ")" + server_.url("/from-file") + "\"}");
  auto app = build_app(test_context({}, "index.html"));
  EXPECT_EQ(start_page_destination(*app), server_.url("/from-file"));
}

TEST_F(StartPage, GoesToTheBuiltInAddressWithoutOtherSource) {
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  auto app = build_app(test_context({}, "index.html"));
  EXPECT_EQ(start_page_destination(*app), std::string(kDefaultServerUrl));
}

TEST_F(StartPage, LeavesNoHistoryEntryBehind) {
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/editor"));
  auto app = build_app(test_context({}, "index.html"));
  ASSERT_EQ(start_page_destination(*app), server_.url("/editor"));
  // A length of 1 means the destination took the start page's place in the history; an added entry
  // would make it 2 and let the user go back to a page that only forwards.
  EXPECT_EQ(run_script(main_view(*app), "return history.length;").value, "1");
  EXPECT_FALSE(webkit_web_view_can_go_back(main_view(*app)));
}

TEST_F(StartPage, AnswersThatAreNoWebAddressGoToTheBuiltInAddress) {
  // Each of these would keep the window inside the program's scheme or run script if followed.
  for (const char* answer : {"127.0.0.1:8080", "index.html", "/index.html", "celdor://localhost/index.html",
                             "javascript:location.reload()", "file:///etc/passwd", "data:text/html,x"}) {
    ScopedEnv url("KELVANTO_SERVER_URL", answer);
    auto app = build_app(test_context({}, "index.html"));
    EXPECT_EQ(start_page_destination(*app), std::string(kDefaultServerUrl)) << answer;
  }
}

TEST_F(StartPage, WithoutTheScriptInterfaceGoesToTheBuiltInAddress) {
  // A usable address is set on purpose: arriving at the built-in one then shows that the page
  // could not ask for it.
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/from-env"));
  auto context = test_context({}, "index.html");
  context.config.security.global_interface = false;
  auto app = build_app(std::move(context));
  EXPECT_EQ(start_page_destination(*app), std::string(kDefaultServerUrl));
  EXPECT_FALSE(server_.received("/from-env"));
}

TEST_F(StartPage, ARefusedCallGoesToTheBuiltInAddress) {
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/from-env"));
  auto context = test_context({}, "index.html");
  context.config.windows.front().label = "other";  // the grants name the window "main" only
  auto app = build_app(std::move(context));
  // Looked up by its new label, and the view is passed directly, as no window here is called
  // "main".
  auto* view = app->window("other")->web_view();
  EXPECT_EQ(start_page_destination(view), std::string(kDefaultServerUrl));
}

}  // namespace
}  // namespace celdor::test
