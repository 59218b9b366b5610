// The built program run as a user runs it: a process of its own, with its exit status.
#include <gtest/gtest.h>

#include "support/harness.hpp"
#include "support/program_process.hpp"
#include "support/x11_close.hpp"

namespace celdor::test {
namespace {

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
  EXPECT_EQ(read_all(child.stderr_fd), "");
}

TEST(Program, ExitsWith101AndAFrenchMessageWithoutADisplay) {
  Child child = spawn_program({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(wait_exit_status(child.pid), 101);
  EXPECT_EQ(read_all(child.stderr_fd),
            "erreur lors de l'exécution de l'application: failed to initialize GTK: cannot open display\n");
}

}  // namespace
}  // namespace celdor::test
