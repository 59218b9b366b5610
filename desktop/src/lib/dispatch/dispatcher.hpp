// The application's command table: the ten commands pages may call, by exact name.
#pragma once

#include <string>
#include <vector>

#include "platform/bridge/invoke.hpp"

namespace celdor {

// Takes one call: answers it and returns true, or returns false for a name that is not one of
// the table's.
bool dispatch(platform::Invoke& call);

// The commands that touch files (the start-up document, reading, writing, listing, testing a
// folder, the associations): they run off the main thread, one after another, so that a big
// document or a slow disk never holds up the window.
std::vector<std::string> commands_run_in_order();

}  // namespace celdor
