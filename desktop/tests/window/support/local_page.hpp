// A fixture for window tests that drive a local test page of the program's scheme, with the
// web view's data in a temporary folder and a fixed server address.
#pragma once

#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace celdor::test {

class LocalPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html"), startup_path());
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/test.html"));
  }
  WebKitWebView* view() { return main_view(*app_); }
  // The document the program is started with, if any.
  virtual std::optional<std::string> startup_path() { return std::nullopt; }

  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  ScopedEnv url_{"KELVANTO_SERVER_URL", "https://editor.example/app"};
  std::unique_ptr<platform::Application> app_;
};

}  // namespace celdor::test
