// The framework's own version, which pages can ask for (app:framework_version).
#pragma once

#include <string_view>

namespace celdor::platform {

inline constexpr std::string_view kFrameworkVersion = "0.1.0";

}  // namespace celdor::platform
