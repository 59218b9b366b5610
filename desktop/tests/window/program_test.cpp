// The built program run as a user runs it: a process of its own, with its exit status.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/harness.hpp"
#include "support/program_process.hpp"
#include "support/x11_close.hpp"

namespace celdor::test {
namespace {

// What the program wrote, less the engine's own complaint when a web process loses its loads as
// the program ends (under load, the page may still be loading when its window is closed).
std::string without_engine_load_complaints(std::string text) {
  constexpr std::string_view kComplaint = "ERROR: WebKit encountered an internal error. This is a WebKit bug.\n";
  constexpr std::string_view kWhere = "WebLoaderStrategy.cpp";
  for (auto at = text.find(kComplaint); at != std::string::npos; at = text.find(kComplaint, at)) {
    const auto where_end = text.find('\n', at + kComplaint.size());
    const std::string_view where =
        std::string_view(text).substr(at + kComplaint.size(), where_end - at - kComplaint.size());
    if (where.find(kWhere) == std::string_view::npos) {
      at += kComplaint.size();
      continue;
    }
    text.erase(at, where_end == std::string::npos ? std::string::npos : where_end + 1 - at);
  }
  return text;
}

TEST(Program, ReachesTheEditorAndExitsWithZeroWhenItsWindowIsClosed) {
  LoopbackServer server;
  TempDir home;
  // A second argument and a first that is not UTF-8 must not stop the program.
  Child child = spawn_program(
      {"/tmp/\xFF\xFE.md", "/etc/hostname"},
      {{"KELVANTO_SERVER_URL", server.url("/editor")}, {"HOME", home.path()}, {"XDG_DATA_HOME", home.file("data")}});
  ASSERT_TRUE(run_until([&] { return server.received("/editor"); }, 30s));
  // The web view keeps its data in a folder named after the application identifier.
  EXPECT_TRUE(
      run_until([&] { return g_file_test(home.file("data/com.kelvanto.celdor").c_str(), G_FILE_TEST_IS_DIR); }));
  ASSERT_TRUE(run_until([&] { return close_window_of(child.pid); }, 10s));
  EXPECT_EQ(wait_exit_status(child.pid), 0);
  EXPECT_EQ(without_engine_load_complaints(read_all(child.stderr_fd)), "");
}

TEST(Program, ExitsWith101AndAFrenchMessageWithoutADisplay) {
  Child child = spawn_program({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(wait_exit_status(child.pid), 101);
  EXPECT_EQ(read_all(child.stderr_fd),
            "erreur lors de l'exécution de l'application: failed to initialize GTK: cannot open display\n");
}

}  // namespace
}  // namespace celdor::test
