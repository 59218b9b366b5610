// The refusal every caller gets for a command it may not run. The page interface
// (script/interface.js) gives the same text for names no grant can hold.
#pragma once

#include <string>
#include <string_view>

namespace celdor::platform {

inline std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace celdor::platform
