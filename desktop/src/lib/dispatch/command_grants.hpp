// Whether the program's commands and its grant table name the same commands: a command no
// permission lists or no capability grants could never be called, and a granted name that is
// no command is a stale listing. The build runs this check (tools/check_commands.cpp).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/dispatch/dispatcher.hpp"

namespace celdor {

// What does not match, one line each; empty when all is well. `granted` is every command the
// grant table grants (Acl::granted_commands); names with a "service:" prefix are the framework's.
std::vector<std::string> command_grant_faults(std::span<const Command> commands,
                                              const std::vector<std::string>& granted);

}  // namespace celdor
