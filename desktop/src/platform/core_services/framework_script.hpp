// The framework's own part of the page-facing script interface (script/core.js, compiled in).
#pragma once

#include <string>

namespace celdor::platform {

std::string framework_script();

}  // namespace celdor::platform
