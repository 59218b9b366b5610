// The application's command table: the commands pages may call, by exact name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/invoke.hpp"
#include "platform/services/service.hpp"

namespace celdor {

// Handles a command of the program's own and answers it (now or later) and returns true, or
// returns false, untouched, when the name is not one. Without `host` (no application runs) the
// commands that need one of its parts answer as when that part has nothing for them.
bool dispatch(const platform::ServiceHost* host, platform::Invoke& call);

// Where a command runs: on the main thread as it comes, or off it, on a lane of its window's own,
// each after the one called before it and answered in the same order.
enum class Lane { main_thread, in_order };

struct Command {
  std::string_view name;
  void (*handler)(const platform::ServiceHost* host, platform::Invoke& call);
  Lane lane;
};

// Every command of the program's own, once each; the build checks them against the grant table.
std::span<const Command> program_commands();

// The names of those that run in order (Builder::dispatcher's `run_in_order`).
std::vector<std::string> commands_run_in_order();

}  // namespace celdor
