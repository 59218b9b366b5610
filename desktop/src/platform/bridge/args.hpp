// Taking a call's named arguments out of its body. The framework's operations, the program's
// commands and the dialogs all read them here, so a page meets one wording for a value it got
// wrong. Each error is the whole message the call is rejected with:
// "invalid args `{key}` for command `{command}`: {detail}".
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/invoke.hpp"

namespace celdor::platform {

template <class T>
using Arg = std::expected<T, std::string>;

// How an error names the value a page gave: "null", "boolean `true`", "integer `42`",
// "floating point `1.5`" (always with a decimal point, reading back as the same number),
// "string \"a\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// "... invalid type: {found}, expected {expected}": a member of the wrong kind.
std::string wrong_type(std::string_view command, std::string_view key, const nlohmann::json& found,
                       std::string_view expected);
// "... invalid value: {found}, expected {expected}": a member of the right kind that means nothing.
std::string invalid_value(std::string_view command, std::string_view key, const nlohmann::json& found,
                          std::string_view expected);

// Required members: absent, or a body that is no object, is a missing key; null is of the wrong type.
Arg<std::string> string_arg(const Invoke& call, std::string_view key);
// The same text moved out of the call's body: a whole document is not copied.
Arg<std::string> take_string_arg(Invoke& call, std::string_view key);
Arg<std::vector<std::string>> strings_arg(const Invoke& call, std::string_view key);
Arg<double> number_arg(const Invoke& call, std::string_view key);
// A whole number from 0 to 2^53, the largest a page's number holds exactly.
Arg<std::uint64_t> id_arg(const Invoke& call, std::string_view key);

// Optional members: absent or null gives nothing.
Arg<std::optional<std::string>> optional_string_arg(const Invoke& call, std::string_view key);
Arg<std::optional<bool>> optional_bool_arg(const Invoke& call, std::string_view key);
// Any JSON value; absent is null.
Arg<nlohmann::json> value_arg(const Invoke& call, std::string_view key);

}  // namespace celdor::platform
