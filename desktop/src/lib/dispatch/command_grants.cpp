/*
 * Compares the two lists in both directions: commands for repeats and missing grants, then grants
 * for missing commands. Both loops run to the end, so one call gathers all the faults.
 */
#include "lib/dispatch/command_grants.hpp"

#include <algorithm>
#include <set>

namespace celdor {

std::vector<std::string> command_grant_faults(std::span<const Command> commands,
                                              const std::vector<std::string>& granted) {
  std::vector<std::string> faults;
  std::set<std::string_view> names;
  for (const auto& command : commands) {
    if (!names.insert(command.name).second) faults.push_back("command listed twice: " + std::string(command.name));
    if (std::ranges::find(granted, command.name) == granted.end())
      faults.push_back("command granted by no permission file: " + std::string(command.name));
  }
  // A name with a colon is skipped, since it belongs to the framework.
  for (const auto& name : granted)
    if (name.find(':') == std::string::npos && !names.contains(name))
      faults.push_back("permission files grant a command that does not exist: " + name);
  return faults;
}

}  // namespace celdor
