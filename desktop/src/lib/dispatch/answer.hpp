// Turning a command's typed result into the page's answer.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/commands/open_from_arg.hpp"
#include "platform/bridge/responder.hpp"

namespace celdor {

inline void send(platform::Responder& r, std::string text) { r.resolve_string(std::move(text)); }
// A string literal would land here, not in the std::string overload: pointer to bool is a standard
// conversion and wins.
inline void send(platform::Responder& r, bool value) { r.resolve(value); }
inline void send(platform::Responder& r, std::monostate) { r.resolve_null(); }
inline void send(platform::Responder& r, const std::vector<std::string>& list) { r.resolve(list); }
inline void send(platform::Responder& r, const nlohmann::json& value) { r.resolve(value); }

// {"content": ..., "path": ...}, members in key order; the text is moved in, not copied.
inline void send(platform::Responder& r, StartupDocument document) {
  nlohmann::json answer = nlohmann::json::object();
  answer["content"] = std::move(document.content);
  answer["path"] = std::move(document.path);
  r.resolve(answer);
}

// The plain overloads must stay above the templates: a bool or std::string does not bring
// namespace celdor into the lookup, so only those declared earlier are found.
template <class T>
void send(platform::Responder& r, std::optional<T> value) {
  if (value) send(r, std::move(*value));
  else r.resolve_null();
}

// Results unwrap in layers: for std::expected<std::optional<StartupDocument>, std::string> this
// takes off the expected, the template above the optional, and the plain overload sends the
// document.
template <class T>
void send(platform::Responder& r, std::expected<T, std::string> result) {
  if (result) send(r, std::move(*result));
  else r.reject(std::move(result.error()));
}

}  // namespace celdor
