/*
 * Takes a call's named arguments out of its JSON body and checks their type, so an operation gets
 * either a usable value or the finished rejection message. Extraction starts in member(), directly
 * or through required(), which keeps three outcomes apart: an error, a null pointer for an absent
 * key, and a pointer into the call's body. The typed extractors test the type before converting,
 * because a mismatched get would throw, and they return copies that do not depend on the body.
 */
#include "platform/core_services/args.hpp"

#include <algorithm>

#include "platform/bridge/arg_errors.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// Signed, unsigned and floating numbers share the default case. The string "7" given for an id
// reads: invalid type: string "7", expected a whole number from 0 to 2^53.
std::string wrong_type(const Invoke& call, std::string_view key, const json& found, std::string_view expected) {
  std::string description;
  switch (found.type()) {
    case json::value_t::null: description = "null"; break;
    case json::value_t::boolean: description = found.get<bool>() ? "boolean `true`" : "boolean `false`"; break;
    case json::value_t::string: description = "string " + found.dump(); break;
    case json::value_t::array: description = "sequence"; break;
    case json::value_t::object: description = "map"; break;
    default: description = "number `" + found.dump() + "`"; break;
  }
  return invalid_args(call.command, key, "invalid type: " + description + ", expected " + std::string(expected));
}

// The member `key`, or nothing when absent; an error when the body is no JSON object.
Arg<const json*> member(const Invoke& call, std::string_view key) {
  const json* body = std::get_if<json>(&call.body);
  if (!body) {
    return std::unexpected(bytes_payload(call.command, key));
  }
  // JSON that is not an object, such as null, counts as having no members, so optional arguments
  // still work; a body that is not JSON is an error even for those.
  if (!body->is_object()) return nullptr;
  auto it = body->find(key);
  return it == body->end() ? nullptr : &*it;
}

// On success the pointer is never null, so callers may dereference twice once they have checked
// for the error.
Arg<const json*> required(const Invoke& call, std::string_view key) {
  auto found = member(call, key);
  if (found && !*found)
    return std::unexpected(missing_key(call.command, key));
  return found;
}

}  // namespace

Arg<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return std::unexpected(found.error());
  if (!(*found)->is_string()) return std::unexpected(wrong_type(call, key, **found, "a string"));
  return (*found)->get<std::string>();
}

Arg<std::optional<std::string>> optional_string_arg(const Invoke& call, std::string_view key) {
  auto found = member(call, key);
  if (!found) return std::unexpected(found.error());
  if (!*found || (*found)->is_null()) return std::nullopt;
  if (!(*found)->is_string()) return std::unexpected(wrong_type(call, key, **found, "a string"));
  return (*found)->get<std::string>();
}

// An empty array passes and gives an empty vector; one element of another type refuses the whole
// argument.
Arg<std::vector<std::string>> strings_arg(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return std::unexpected(found.error());
  const json& value = **found;
  const bool all_strings = value.is_array() && std::ranges::all_of(value, [](const json& v) { return v.is_string(); });
  if (!all_strings) return std::unexpected(wrong_type(call, key, value, "a sequence of strings"));
  return value.get<std::vector<std::string>>();
}

Arg<double> number_arg(const Invoke& call, std::string_view key) {
  auto found = required(call, key);
  if (!found) return std::unexpected(found.error());
  if (!(*found)->is_number()) return std::unexpected(wrong_type(call, key, **found, "a number"));
  return (*found)->get<double>();
}

Arg<std::uint64_t> id_arg(const Invoke& call, std::string_view key) {
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 53;
  auto found = required(call, key);
  if (!found) return std::unexpected(found.error());
  const json& value = **found;
  // Tested first because is_number_integer() is true for unsigned values as well.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= kLargest) return value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    if (value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is checked before the cast, which is undefined for a double that does not fit. 3.0
    // gives 3; 3.5 casts to 3, differs and is refused.
    if (number >= 0 && number <= static_cast<double>(kLargest) && number == static_cast<double>(static_cast<std::uint64_t>(number)))
      return static_cast<std::uint64_t>(number);
  }
  return std::unexpected(wrong_type(call, key, value, "a whole number from 0 to 2^53"));
}

Arg<nlohmann::json> value_arg(const Invoke& call, std::string_view key) {
  auto found = member(call, key);
  if (!found) return std::unexpected(found.error());
  return *found ? **found : json(nullptr);
}

}  // namespace celdor::platform
