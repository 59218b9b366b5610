// The framework's texts for arguments a call's body cannot give, shared by every command and
// operation: "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <string>
#include <string_view>

namespace celdor::platform {

inline std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  return std::string("invalid args `")
      .append(key)
      .append("` for command `")
      .append(command)
      .append("`: ")
      .append(detail);
}

inline std::string missing_key(std::string_view command, std::string_view key) {
  return invalid_args(command, key,
                      std::string("command ").append(command).append(" missing required key ").append(key));
}

inline std::string bytes_payload(std::string_view command, std::string_view key) {
  return invalid_args(command, key,
                      std::string("command ")
                          .append(command)
                          .append(" expected a value for key ")
                          .append(key)
                          .append(" but the IPC call used a bytes payload"));
}

}  // namespace celdor::platform
