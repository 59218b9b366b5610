// celdor-check-commands: fails the build when the program's commands and the grant table compiled
// into it do not name the same commands (see lib/dispatch/command_grants.hpp).
#include <iostream>

#include "lib/dispatch/command_grants.hpp"
#include "lib/startup/app_context.hpp"

int main() {
  auto context = celdor::app_context();
  if (!context) {
    std::cerr << "celdor-check-commands: " << context.error() << "\n";
    return 1;
  }
  const auto faults = celdor::command_grant_faults(celdor::program_commands(), context->acl.granted_commands());
  for (const auto& fault : faults) std::cerr << "celdor-check-commands: " << fault << "\n";
  return faults.empty() ? 0 : 1;
}
