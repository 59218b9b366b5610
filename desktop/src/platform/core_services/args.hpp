// Taking a framework operation's named arguments out of a call's body. Each error is the whole
// message the call is rejected with: "invalid args `{key}` for command `{command}`: {detail}".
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

Arg<std::string> string_arg(const Invoke& call, std::string_view key);
// Absent or null: nothing.
Arg<std::optional<std::string>> optional_string_arg(const Invoke& call, std::string_view key);
Arg<std::vector<std::string>> strings_arg(const Invoke& call, std::string_view key);
Arg<double> number_arg(const Invoke& call, std::string_view key);
// A whole number from 0 to 2^53, the largest a page's number holds exactly.
Arg<std::uint64_t> id_arg(const Invoke& call, std::string_view key);
// Any JSON value; absent is null.
Arg<nlohmann::json> value_arg(const Invoke& call, std::string_view key);

}  // namespace celdor::platform
