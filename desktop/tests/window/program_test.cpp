// The built program run as a user runs it: a process of its own, with its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/harness.hpp"
#include "support/x11_close.hpp"

namespace celdor::test {
namespace {

struct Child {
  GPid pid = 0;
  int stderr_fd = -1;
};

Child spawn(std::vector<std::string> args, const std::map<std::string, std::optional<std::string>>& env_changes) {
  std::vector<char*> argv;
  args.insert(args.begin(), CELDOR_PROGRAM);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char** envp = g_get_environ();
  for (const auto& [name, value] : env_changes)
    envp = value ? g_environ_setenv(envp, name.c_str(), value->c_str(), TRUE) : g_environ_unsetenv(envp, name.c_str());
  Child child;
  GError* error = nullptr;
  const bool ok = g_spawn_async_with_pipes(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                           &child.pid, nullptr, nullptr, &child.stderr_fd, &error);
  g_strfreev(envp);
  if (!ok) ADD_FAILURE() << error->message;
  return child;
}

// The child's exit status; a child still running after 30 s is killed and reported as -1.
int wait_exit_status(GPid pid) {
  int status = 0;
  const bool ended = run_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string read_all(int fd) {
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fd);
  return out;
}

TEST(Program, ReachesTheEditorAndExitsWithZeroWhenItsWindowIsClosed) {
  LoopbackServer server;
  TempDir home;
  // A second argument and a first that is not UTF-8 must not stop the program.
  Child child = spawn(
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
  Child child = spawn({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(wait_exit_status(child.pid), 101);
  EXPECT_EQ(read_all(child.stderr_fd),
            "erreur lors de l'exécution de l'application: failed to initialize GTK: cannot open display\n");
}

}  // namespace
}  // namespace celdor::test
