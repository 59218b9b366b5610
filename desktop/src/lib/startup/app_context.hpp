// The compiled-in application context: configuration, start page, icon, permissions, scripts.
#pragma once

#include <expected>
#include <string>

#include "platform/assembly/context.hpp"

namespace celdor {

std::expected<platform::Context, std::string> app_context();

}  // namespace celdor
