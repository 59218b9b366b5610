// The application's command table: the ten commands pages may call, by exact name.
#pragma once

#include "platform/bridge/invoke.hpp"

namespace celdor {

// Takes one call: answers it and returns true, or returns false for a name that is not one of
// the table's.
bool dispatch(platform::Invoke& call);

}  // namespace celdor
