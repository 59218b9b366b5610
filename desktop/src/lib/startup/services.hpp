// The desktop services the program offers, for the program and for the tests that build it.
#pragma once

#include "platform/assembly/builder.hpp"

namespace celdor {

// Registers the services. Their parts of the page interface are installed in this order, after
// the framework's own.
void add_services(platform::Builder& builder);

}  // namespace celdor
