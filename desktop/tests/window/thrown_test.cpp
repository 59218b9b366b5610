// A command that throws, seen from the page: its call is answered with what the exception says,
// on the window's lane as on the main thread, and the window goes on answering.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "lib/dispatch/dispatcher.hpp"
#include "lib/startup/services.hpp"
#include "platform/assembly/builder.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

TEST(ThrownCalls, AreAnsweredWithWhatTheExceptionSays) {
  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home.file("data")};
  ScopedEnv url{"KELVANTO_SERVER_URL", "https://editor.example/app"};
  const auto main_thread = std::this_thread::get_id();
  std::atomic<bool> thrown_off_main{false};
  platform::Builder builder;
  add_services(builder);
  builder.dispatcher(
      [&](const platform::ServiceHost& host, platform::Invoke& call) -> bool {
        if (call.command == "read_text_file") {
          thrown_off_main = std::this_thread::get_id() != main_thread;
          throw std::runtime_error("disque introuvable");
        }
        if (call.command == "dir_exists") throw 42;
        if (call.command == "get_server_url") throw std::logic_error("adresse égarée");
        return dispatch(&host, call);
      },
      {"read_text_file", "dir_exists", "open_from_arg"});
  auto app =
      std::move(builder).build(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html"));
  ASSERT_TRUE(app) << app.error();
  ASSERT_TRUE(wait_for_page(**app, "celdor://localhost/test.html"));
  WebKitWebView* view = main_view(**app);

  const struct {
    const char* command;
    const char* answer;
  } cases[] = {
      {"'read_text_file'", "\"disque introuvable\""},        // a task of the window's lane
      {"'dir_exists'", "\"Command dir_exists failed\""},     // a task, and no std::exception
      {"'get_server_url'", "\"adresse \u00e9gar\u00e9e\""},  // on the main thread
  };
  for (const auto& [command, answer] : cases) {
    const auto result = invoke(view, command, "{path: '/nowhere'}");
    EXPECT_FALSE(result.ok) << command;
    EXPECT_EQ(result.value, answer) << command;
  }
  EXPECT_TRUE(thrown_off_main);
  // The lane that ran the throwing tasks runs the next one.
  const auto after = invoke(view, "'open_from_arg'");
  EXPECT_TRUE(after.ok) << after.value;
  EXPECT_EQ(after.value, "null");
}

}  // namespace
}  // namespace celdor::test
