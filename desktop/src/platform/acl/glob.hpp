// Wildcard patterns of the permission data: '*' stands for any run of characters, everything else
// for itself.
#pragma once

#include <string_view>

namespace celdor::platform {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace celdor::platform
