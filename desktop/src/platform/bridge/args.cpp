/*
 * Looks up a call's named arguments and converts them, or gives the text the call is rejected
 * with. The private lookups build on one another: one finds the JSON value, the next settle what
 * absence means, and the public functions check the type before converting, so that a page's
 * mistake becomes an error text and not an exception. The lookups give pointers into the call's
 * body, which are good only while that body lives unchanged.
 */
#include "platform/bridge/args.hpp"

#include <algorithm>
#include <charconv>

#include "platform/bridge/arg_errors.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

std::string format_float(double value) {
  // Shortest form that reads back as the same number, always with a decimal point.
  char buffer[400];
  // In fixed notation the largest double takes 309 digits, which the buffer has room for. 1.5
  // stays "1.5"; 2.0 is written as "2" and gets its ".0" below, so an error text does not show it
  // like an integer.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = error == std::errc{} ? std::string(buffer, end) : std::to_string(value);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// The member `key`, or nothing when absent or the body is no JSON object; an error for bytes.
Arg<const json*> member(const Invoke& call, std::string_view key) {
  // A body that is not JSON is an error even for optional arguments, while a JSON body that is no
  // object merely counts as lacking the key.
  const json* body = std::get_if<json>(&call.body);
  if (!body) return std::unexpected(bytes_payload(call.command, key));
  if (!body->is_object()) return nullptr;
  auto it = body->find(key);
  return it == body->end() ? nullptr : &*it;
}

// Turns a null pointer into the missing-key error, so callers may dereference a successful result.
// A JSON null is a found value and passes here; the caller's type check then rejects it.
Arg<const json*> required(const Invoke& call, std::string_view key) {
  auto found = member(call, key);
  if (found && !*found) return std::unexpected(missing_key(call.command, key));
  return found;
}

// Null counts as absent.
Arg<const json*> optional(const Invoke& call, std::string_view key) {
  auto found = member(call, key);
  if (found && *found && (*found)->is_null()) return nullptr;
  return found;
}

Arg<const json*> required_string(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (found && !(*found)->is_string()) return std::unexpected(wrong_type(call.command, key, **found, "a string"));
  return found;
}

}  // namespace

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    // A parsed string is valid UTF-8; one built in the program may not be, and must not throw here.
    case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    case json::value_t::discarded: break;
  }
  return "unknown value";
}

std::string wrong_type(std::string_view command, std::string_view key, const json& found, std::string_view expected) {
  return invalid_args(command, key,
                      "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected));
}

std::string invalid_value(std::string_view command, std::string_view key, const json& found,
                          std::string_view expected) {
  return invalid_args(command, key,
                      "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected));
}

Arg<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto found = required_string(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  return (*found)->get<std::string>();
}

// The member stays in the body but its text has been moved away, so the key must not be read again
// afterwards.
Arg<std::string> take_string_arg(Invoke& call, std::string_view key) {
  auto found = required_string(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  // The call is not const, so neither is the member found in its body.
  return std::move(const_cast<json*>(*found)->get_ref<std::string&>());
}

Arg<std::vector<std::string>> strings_arg(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json& value = **found;
  // An empty array passes and gives an empty vector. One item of another type fails the whole
  // argument, and the error then names the found value as "sequence".
  const bool all_strings = value.is_array() && std::ranges::all_of(value, [](const json& v) { return v.is_string(); });
  if (!all_strings) return std::unexpected(wrong_type(call.command, key, value, "a sequence of strings"));
  return value.get<std::vector<std::string>>();
}

Arg<double> number_arg(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_number()) return std::unexpected(wrong_type(call.command, key, **found, "a number"));
  // Integers are accepted too: 3 gives 3.0.
  return (*found)->get<double>();
}

Arg<std::uint64_t> id_arg(const Invoke& call, std::string_view key) {
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 53;
  auto found = required(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json& value = **found;
  // The parser stores non-negative integers as unsigned, and `is_number_integer` is true for those
  // as well, so this test has to come first.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= kLargest) return value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    if (value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is tested before the cast, since converting a double that does not fit the target
    // type is undefined. 3.0 survives the round trip and gives 3; 3.5 is cut to 3, differs and is
    // rejected.
    if (number >= 0 && number <= static_cast<double>(kLargest) &&
        number == static_cast<double>(static_cast<std::uint64_t>(number)))
      return static_cast<std::uint64_t>(number);
  }
  return std::unexpected(wrong_type(call.command, key, value, "a whole number from 0 to 2^53"));
}

Arg<std::optional<std::string>> optional_string_arg(const Invoke& call, std::string_view key) {
  auto found = optional(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  // This is success with nothing inside; a value of the wrong type is still an error and is not
  // treated as absent.
  if (!*found) return std::nullopt;
  if (!(*found)->is_string()) return std::unexpected(wrong_type(call.command, key, **found, "a string"));
  return (*found)->get<std::string>();
}

Arg<std::optional<bool>> optional_bool_arg(const Invoke& call, std::string_view key) {
  auto found = optional(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::nullopt;
  if (!(*found)->is_boolean()) return std::unexpected(wrong_type(call.command, key, **found, "true or false"));
  return (*found)->get<bool>();
}

Arg<json> value_arg(const Invoke& call, std::string_view key) {
  // Skips the null handling of the other lookups, because an explicit null and an absent key both
  // give null here anyway.
  auto found = member(call, key);
  if (!found) return std::unexpected(std::move(found.error()));
  return *found ? **found : json(nullptr);
}

}  // namespace celdor::platform
