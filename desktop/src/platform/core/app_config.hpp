// Reads the application configuration (identity, windows, web views, security) from its JSON form.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/core/context.hpp"

namespace celdor::platform {

std::expected<AppConfig, std::string> parse_app_config(std::string_view json_text);

}  // namespace celdor::platform
