/*
 * Takes one string out of a call's body and words the error when that cannot be done.
 * take_string_arg tests in turn for raw bytes, a missing key and a wrong type; only the last needs
 * describe_json_value, to name what was found instead.
 */
#include "lib/dispatch/args.hpp"

#include <charconv>

#include "platform/bridge/arg_errors.hpp"

namespace celdor {
namespace {

std::string format_float(double value) {
  // Shortest form that reads back as the same number, always with a decimal point.
  char buffer[400];
  // Fixed notation has no exponent, so 1e300 takes 301 digits and 5e-324 takes 326 characters; the
  // buffer holds both.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = error == std::errc{} ? std::string(buffer, end) : std::to_string(value);
  // 1000.0 comes out as "1000" and gets its ".0" back, so it does not read as an integer.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary: return "byte array";
    case nlohmann::json::value_t::discarded: break;
  }
  return "unknown value";
}

std::expected<std::string, std::string> take_string_arg(platform::Body& body, std::string_view command,
                                                         std::string_view key) {
  // Tested first, because std::get below throws when the body holds raw bytes.
  if (std::holds_alternative<platform::RawBytes>(body)) {
    return std::unexpected(platform::bytes_payload(command, key));
  }
  auto& json = std::get<nlohmann::json>(body);
  auto member = json.is_object() ? json.find(key) : json.end();
  // A body that is not an object, such as null or an array, counts as lacking the key.
  if (!json.is_object() || member == json.end())
    return std::unexpected(platform::missing_key(command, key));
  if (!member->is_string())
    return std::unexpected(
        platform::invalid_args(command, key, "invalid type: " + describe_json_value(*member) + ", expected a string"));
  // The member stays behind as a string of unspecified content, so take each key only once.
  return std::move(member->get_ref<std::string&>());
}

}  // namespace celdor
