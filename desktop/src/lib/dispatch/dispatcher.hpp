// The application's command table: the ten commands pages may call, by exact name.
#pragma once

#include <string>
#include <vector>

#include "platform/bridge/invoke.hpp"
#include "platform/services/service.hpp"

namespace celdor {

// Takes one call: answers it and returns true, or returns false for a name that is not one of
// the table's.
// Handles a command of the program's own and answers it (now or later) and returns true, or
// returns false, untouched, when the name is not one. Without `host` (no application runs) the
// commands that need one of its parts answer as when that part has nothing for them.
bool dispatch(const platform::ServiceHost* host, platform::Invoke& call);

// The commands that touch files (the start-up document, reading, writing, listing, testing a
// folder, the associations): they run off the main thread, one after another, so that a big
// document or a slow disk never holds up the window.
std::vector<std::string> commands_run_in_order();

}  // namespace celdor
