// The refusal every caller gets for a command it may not run. Header-only: the web-process
// extension gives it too, for names no grant can hold.
#pragma once

#include <string>
#include <string_view>

namespace celdor::platform {

inline std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace celdor::platform
