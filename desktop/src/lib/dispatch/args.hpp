// Taking a command's named arguments out of a call's body, with the framework's argument errors.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/bridge/invoke.hpp"

namespace celdor {

// The string member `key` of the body, moved out of it. The error is the full message the call is
// rejected with: "invalid args `{key}` for command `{command}`: {detail}".
std::expected<std::string, std::string> take_string_arg(platform::Body& body, std::string_view command,
                                                         std::string_view key);

// How the JSON reader names a value that is not what it expected: "null", "boolean `true`",
// "integer `42`", "floating point `1.5`", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace celdor
