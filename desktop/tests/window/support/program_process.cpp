/*
 * Starts the program as a child process with its error output on a pipe, then collects its exit
 * status and that output. GLib is told not to reap the child, so wait_exit_status has to be called
 * for it.
 */
#include "support/program_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.hpp"

namespace celdor::test {

Child spawn_program(std::vector<std::string> args,
                    const std::map<std::string, std::optional<std::string>>& env_changes) {
  std::vector<char*> argv;
  // Inserted before pointers are taken, since growing the vector may move its strings.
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
  g_clear_error(&error);
  return child;
}

int wait_exit_status(GPid pid) {
  int status = 0;
  const bool ended = run_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // An exit with 3 gives 3, and an end by signal 11 gives -11.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string read_all(int fd) {
  std::string out;
  char buffer[512];
  // Blocks until every holder of the pipe's writing end has closed it, normally when the child
  // ends.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fd);
  return out;
}

}  // namespace celdor::test
