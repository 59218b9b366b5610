// The built program run as a user runs it, from a test: a process of its own, its exit status and
// what it printed on its error output.
#pragma once

#include <glib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace celdor::test {

struct Child {
  GPid pid = 0;
  int stderr_fd = -1;
};

// Starts the program with `args`, in this process's environment changed by `env_changes` (a
// variable without a value is unset).
Child spawn_program(std::vector<std::string> args,
                    const std::map<std::string, std::optional<std::string>>& env_changes);

// The child's exit status; a child still running after 30 s is killed and reported as -1.
int wait_exit_status(GPid pid);

// Everything left to read from `fd`, which is closed.
std::string read_all(int fd);

}  // namespace celdor::test
