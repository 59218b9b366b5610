// One call from a page, as the permission layer hands it on: name, body, grants and the way to answer.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/bridge/responder.hpp"

namespace celdor::platform {

// The call's body: a JSON value, or raw bytes when the page passed an ArrayBuffer or typed array.
struct RawBytes {
  std::string bytes;
};
using Body = std::variant<nlohmann::json, RawBytes>;

struct Invoke {
  std::string command;
  Body body;
  Responder responder;
  std::vector<const Grant*> grants;  // what admitted the call; passed on for scope checks
  std::string webview{};             // label of the calling web view (its window has the same)
  std::uint64_t document = 0;        // the calling document, as the web process names it
};

// The answer for a name that nothing handles.
std::string not_found_message(std::string_view command);

}  // namespace celdor::platform
