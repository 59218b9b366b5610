// JSON text that comes from outside the program: one value, white space around it, and nothing
// else. nlohmann's parser takes a NUL byte for the end of its input, as a C string would have it,
// so that `{} NUL anything` would pass for one object; JSON text never holds a raw NUL (a string
// escapes every control character), and here it is refused like any other stray byte.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace celdor::platform {

// The value of `text`; throws Json::parse_error when it is not exactly one JSON value. The
// callback is the parser's own, called as Json::parse calls it.
template <class Json = nlohmann::json>
Json parse_strict_json(std::string_view text, typename Json::parser_callback_t callback = nullptr) {
  Json value = Json::parse(text, std::move(callback));
  // The parser refuses a NUL inside a string or before the value ends: one it accepted follows the value.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw Json::parse_error::create(101, nul + 1, "syntax error after the value - a NUL byte; expected end of input",
                                    nullptr);
  return value;
}

// The value of `text`, or nothing when it is not exactly one JSON value.
template <class Json = nlohmann::json>
std::optional<Json> read_strict_json(std::string_view text) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || text.find('\0') != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace celdor::platform
