/*
 * Turns a message from the web process into a call in two stages. read_call_message checks the
 * parameters' type and picks out the members without decoding the body, so the bridge can judge
 * the caller first. For an admitted call, read_body then measures the body, inline or in its file,
 * and passes it to decode_body, except for raw bytes in a file, which it reads itself. Failures
 * past the first stage come back as the text the call is rejected with.
 */
#include "platform/bridge/call_message.hpp"

#include "platform/bridge/call_limits.hpp"
#include "platform/core/strict_json.hpp"
#include "platform/protocol/bridge_messages.hpp"

namespace celdor::platform {

// The view points into `body`, so it lasts only as long as the message holds that.
std::string_view CallMessage::body_bytes() const {
  if (!body) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(body.get(), &size, 1));
  return data ? std::string_view(data, size) : std::string_view();
}

std::optional<CallMessage> read_call_message(GVariant* params) {
  // The getters below report no error for a member of another type, so this check has to come
  // first.
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(protocol::kInvokeType))) return std::nullopt;
  // Member by member, as their type is known: the strings point into the parameters.
  const auto member = [params](gsize index) { return GVariantPtr(g_variant_get_child_value(params, index)); };
  CallMessage message;
  message.command = g_variant_get_string(member(0).get(), nullptr);
  message.url = g_variant_get_string(member(1).get(), nullptr);
  const GVariantPtr ancestors = member(2);
  const gsize count = g_variant_n_children(ancestors.get());
  message.ancestors.reserve(count);
  for (gsize i = 0; i < count; ++i)
    message.ancestors.emplace_back(
        g_variant_get_string(GVariantPtr(g_variant_get_child_value(ancestors.get(), i)).get(), nullptr));
  message.document = g_variant_get_uint64(member(3).get());
  message.is_bytes = g_variant_get_boolean(member(4).get());
  message.body = member(5);
  return message;
}

namespace {

std::string invalid_body(std::string_view why) { return "invalid call body: " + std::string(why); }

// UTF-8 as JSON text would carry it in a string: U+0000 included, surrogates and overlong forms not.
bool is_json_string_text(std::string_view text) {
  // GLib's check refuses a NUL within the given length, so the text is checked in runs between
  // NULs: "a", NUL, "b" passes as "a" and then "b".
  while (!text.empty()) {
    const std::size_t nul = text.find('\0');
    const std::string_view run = text.substr(0, nul);
    if (!g_utf8_validate_len(run.data(), run.size(), nullptr)) return false;
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // not end.
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

std::expected<nlohmann::json, std::string> parse_json(std::string_view bytes) {
  // Thrown to stop the parse at once: returning false from the callback would only drop the value
  // and read on.
  struct TooDeep {};
  const auto limit_depth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    // The outermost container starts at depth 0, so one starting at 511 is the 512th level and
    // allowed; one starting at 512 is refused.
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxBodyDepth) throw TooDeep{};
    return true;
  };
  try {
    return parse_strict_json(bytes, limit_depth);
  } catch (const TooDeep&) {
    return std::unexpected(invalid_body("nested deeper than " + std::to_string(kMaxBodyDepth) + " levels"));
  } catch (const std::exception& e) {
    return std::unexpected(invalid_body(e.what()));
  }
}

// An object whose long strings came apart from it (see decode_body): they are put back, each
// checked as JSON's parser would have checked it.
std::expected<nlohmann::json, std::string> join_string_parts(std::string_view object_text, std::string_view rest) {
  // For example, {"a":1} with the list [["t",5]] and the text hello gives {"a":1,"t":"hello"}.
  const std::size_t end_of_list = rest.find('\0');
  if (end_of_list == std::string_view::npos) return std::unexpected(invalid_body("string parts without their list"));
  auto object = parse_json(object_text);
  if (!object) return object;
  if (!object->is_object()) return std::unexpected(invalid_body("string parts beside a value that is not a map"));
  const auto list = parse_json(rest.substr(0, end_of_list));
  if (!list) return std::unexpected(list.error());
  std::string_view texts = rest.substr(end_of_list + 1);
  if (!list->is_array()) return std::unexpected(invalid_body("malformed list of string parts"));
  for (const auto& part : *list) {
    // The parser marks only whole numbers from 0 up as unsigned, so a negative or fractional size
    // is refused here.
    if (!part.is_array() || part.size() != 2 || !part[0].is_string() || !part[1].is_number_unsigned())
      return std::unexpected(invalid_body("malformed list of string parts"));
    const auto& name = part[0].get_ref<const std::string&>();
    const auto size = part[1].get<std::uint64_t>();
    // Must precede the cut: substr would quietly shorten the text, and remove_prefix past the end
    // is undefined.
    if (size > texts.size()) return std::unexpected(invalid_body("a string part is longer than the body"));
    // Catches a name already in the object's own text as well as one repeated in the list; the
    // assignment below would overwrite either.
    if (object->contains(name)) return std::unexpected(invalid_body("the member `" + name + "` is given twice"));
    const std::string_view text = texts.substr(0, size);
    if (!is_json_string_text(text)) return std::unexpected(invalid_body("a string part is not UTF-8"));
    (*object)[name] = std::string(text);
    texts.remove_prefix(size);
  }
  // The sizes must account for every byte: a single part of size 3 before five bytes leaves two
  // over, and the call fails.
  if (!texts.empty()) return std::unexpected(invalid_body("bytes after the last string part"));
  return object;
}

}  // namespace

std::expected<Body, std::string> decode_body(bool is_bytes, std::string_view bytes) {
  // Comes before the search for a NUL, which raw bytes may hold anywhere.
  if (is_bytes) return RawBytes{std::string(bytes)};
  // What a call without arguments sends: the value is known without parsing it.
  if (bytes == "{}") return nlohmann::json::object();
  // JSON text never holds a raw NUL: one starts the long strings of an object, sent apart.
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    return join_string_parts(bytes.substr(0, nul), bytes.substr(nul + 1));
  return parse_json(bytes);
}

std::expected<Body, std::string> read_body(const CallMessage& call) {
  if (!call.body_file) {
    // The limit itself is allowed: 268435456 bytes pass, one more is refused.
    if (const auto size = call.body_bytes().size(); size > kMaxCallBodyBytes)
      return std::unexpected(body_too_large_message(size));
    return decode_body(call.is_bytes, call.body_bytes());
  }
  // A body may come one way only; inline bytes beside a file would otherwise be silently ignored.
  if (!call.body_bytes().empty()) return std::unexpected("malformed call");
  const auto size = payload_file_size(call.body_file.get());
  if (!size) return std::unexpected(size.error());
  if (*size > kMaxCallBodyBytes) return std::unexpected(body_too_large_message(*size));
  if (call.is_bytes) {
    auto bytes = read_payload_file(call.body_file.get(), *size);
    if (!bytes) return std::unexpected(bytes.error());
    return RawBytes{std::move(*bytes)};
  }
  // JSON is decoded from the mapped file: the text itself is never copied.
  const auto mapping = PayloadMapping::map(call.body_file.get(), *size);
  if (!mapping) return std::unexpected(mapping.error());
  // The decoded value owns its strings, so the mapping can go when this returns.
  return decode_body(false, mapping->bytes());
}

}  // namespace celdor::platform
