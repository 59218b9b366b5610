// Reading one page call as the web process sends it: the message's parameters and the call's
// body. Every byte here comes from the web process, which the UI process does not trust.
#pragma once

#include <glib.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/invoke.hpp"
#include "platform/bridge/payload_file.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

struct CallMessage {
  const char* command = "";            // both point into the parameters and live as long as they do
  const char* url = "";                // address of the document that made the call; "" for a sandboxed one
  std::vector<std::string> ancestors;  // the documents that hold it, parent first
  std::uint64_t document = 0;
  bool is_bytes = false;  // the body is raw bytes rather than JSON text
  GVariantPtr body;       // the body's bytes, as a byte array
  PayloadFile body_file;  // or, for a big body, the file that holds them (the array is then empty)

  std::string_view body_bytes() const;
};

// The call in `params`, of the protocol's type (bridge_messages.hpp): command, address, ancestors,
// document, whether the body is bytes, body. Nothing for anything else.
std::optional<CallMessage> read_call_message(GVariant* params);

// The deepest nesting of arrays and objects a JSON body may have. Copying, comparing and writing a
// value recurse once per level, so a deeper one could exhaust the stack of the thread that does it.
inline constexpr int kMaxBodyDepth = 512;

// The body as the dispatcher takes it: raw bytes unchanged, or else one JSON value nested at most
// kMaxBodyDepth levels deep. An object's long strings may come apart from it, so that neither
// side escapes or scans them as JSON: the object's text, a NUL, a JSON list of [member, size in
// bytes], a NUL, then the strings' UTF-8 one after the other.
std::expected<Body, std::string> decode_body(bool is_bytes, std::string_view bytes);

// The call's body, from the message or its file, once its size is known to be allowed.
std::expected<Body, std::string> read_body(const CallMessage& call);

}  // namespace celdor::platform
