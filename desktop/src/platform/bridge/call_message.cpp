#include "platform/bridge/call_message.hpp"

#include "platform/bridge/call_limits.hpp"

namespace celdor::platform {

std::string_view CallMessage::body_bytes() const {
  if (!body) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(body.get(), &size, 1));
  return data ? std::string_view(data, size) : std::string_view();
}

std::optional<CallMessage> read_call_message(GVariant* params) {
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sstbay)"))) return std::nullopt;
  CallMessage message;
  guint64 document = 0;
  gboolean is_bytes = FALSE;
  GVariant* body = nullptr;
  g_variant_get(params, "(&s&stb@ay)", &message.command, &message.url, &document, &is_bytes, &body);
  message.document = document;
  message.is_bytes = is_bytes;
  message.body.reset(body);
  return message;
}

std::expected<Body, std::string> decode_body(bool is_bytes, std::string_view bytes) {
  if (is_bytes) return RawBytes{std::string(bytes)};
  struct TooDeep {};
  const auto limit_depth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxBodyDepth) throw TooDeep{};
    return true;
  };
  try {
    return nlohmann::json::parse(bytes.begin(), bytes.end(), limit_depth);
  } catch (const TooDeep&) {
    return std::unexpected("invalid call body: nested deeper than " + std::to_string(kMaxBodyDepth) + " levels");
  } catch (const std::exception& e) {
    return std::unexpected(std::string("invalid call body: ") + e.what());
  }
}

std::expected<Body, std::string> read_body(const CallMessage& call) {
  if (!call.body_file) {
    if (const auto size = call.body_bytes().size(); size > kMaxCallBodyBytes)
      return std::unexpected(body_too_large_message(size));
    return decode_body(call.is_bytes, call.body_bytes());
  }
  if (!call.body_bytes().empty()) return std::unexpected("malformed call");
  const auto size = payload_file_size(call.body_file.get());
  if (!size) return std::unexpected(size.error());
  if (*size > kMaxCallBodyBytes) return std::unexpected(body_too_large_message(*size));
  auto bytes = read_payload_file(call.body_file.get(), *size);
  if (!bytes) return std::unexpected(bytes.error());
  if (call.is_bytes) return RawBytes{std::move(*bytes)};
  return decode_body(false, *bytes);
}

}  // namespace celdor::platform
