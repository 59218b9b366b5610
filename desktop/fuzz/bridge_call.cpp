// The UI process reading a page call from the web process, which it does not trust: the call's
// parameters as any serialised GVariant, its body decoded, and the arguments taken out of the body
// as the application's commands and the framework's operations take them.
#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "lib/dispatch/run_with_args.hpp"
#include "platform/bridge/arg_errors.hpp"
#include "platform/bridge/args.hpp"
#include "platform/bridge/call_message.hpp"
#include "platform/protocol/bridge_messages.hpp"

namespace {

using celdor::fuzz::expect;
using nlohmann::json;
namespace platform = celdor::platform;

// Error texts carry the command's name, so the calls built here and the errors expected of them
// must use the same one.
constexpr std::string_view kCommand = "write_text_file";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The member `key` of a JSON object body; null when there is none.
const json* member_of(const platform::Body& body, const std::string& key) {
  // A raw bytes body holds no json, so it ends as null just like a missing key; callers tell the
  // two apart themselves. The pointer returned leads into `body` and is good only while that body
  // stays in place.
  const json* value = std::get_if<json>(&body);
  if (!value || !value->is_object()) return nullptr;
  auto it = value->find(key);
  return it == value->end() ? nullptr : &*it;
}

// The keys the commands and operations ask for, and a few the body has.
std::vector<std::string> keys_of(const platform::Body& body) {
  // These five always come first, so a body's own keys start at index 5, where check_body looks
  // for them. The cap of nine leaves room for four: {"a":1,"b":2} gives seven keys, an object of
  // ten members gives nine.
  std::vector<std::string> keys{"path", "content", "payload", "id", ""};
  if (const json* value = std::get_if<json>(&body); value && value->is_object()) {
    for (const auto& [key, member] : value->items()) {
      if (keys.size() == 9) break;
      keys.push_back(key);
    }
  }
  return keys;
}

// How deeply the arrays and objects of JSON text nest, counted on the text itself.
int nesting(std::string_view text) {
  // For `[{"a":"]"}]` the depth goes 1, 2 and back, giving 2; the bracket inside the string does
  // not count. On malformed text the figure may mean nothing, which does no harm: check_body
  // expects a refusal there whatever the depth.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so that `\"` does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The value of strict JSON text: one value, white space around it and nothing else. json::accept
// alone will not do: nlohmann's parser takes a NUL byte for the end of its input.
std::optional<json> json_value(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || !json::accept(text)) return std::nullopt;
  return json::parse(text);
}

// One value that the bridge takes: strict JSON text, not too deeply nested.
std::optional<json> shallow_json_value(std::string_view text) {
  if (nesting(text) > platform::kMaxBodyDepth) return std::nullopt;
  return json_value(text);
}

// `text` as a JSON string literal, its bytes from U+0020 on left as they are for the parser to judge.
std::string quoted(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view hex = "0123456789abcdef";
      literal += "\\u00";
      literal += hex[static_cast<unsigned char>(c) >> 4];
      literal += hex[static_cast<unsigned char>(c) & 0xF];
    } else {
      literal += c;
    }
  }
  return literal += '"';
}

// What a JSON body is, said apart from decode_body: one JSON value; or, where a NUL comes, an
// object's text, NUL, the list of its long strings as [member, size], NUL, and those strings' bytes
// one after the other, each a string that JSON text could have held.
std::optional<json> expected_body(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return shallow_json_value(bytes);
  const std::string_view rest = bytes.substr(nul + 1);
  const std::size_t end_of_list = rest.find('\0');
  if (end_of_list == std::string_view::npos) return std::nullopt;
  auto object = shallow_json_value(bytes.substr(0, nul));
  const auto list = shallow_json_value(rest.substr(0, end_of_list));
  if (!object || !object->is_object() || !list || !list->is_array()) return std::nullopt;
  std::string_view texts = rest.substr(end_of_list + 1);
  for (const auto& part : *list) {
    if (!part.is_array() || part.size() != 2 || !part[0].is_string() || !part[1].is_number_unsigned())
      return std::nullopt;
    const auto& name = part[0].get_ref<const std::string&>();
    const auto size = part[1].get<std::uint64_t>();
    if (size > texts.size() || object->contains(name)) return std::nullopt;
    auto text = json_value(quoted(texts.substr(0, size)));
    if (!text) return std::nullopt;
    expect(text->get_ref<const std::string&>() == texts.substr(0, size), "a quoted string reads back");
    (*object)[name] = std::move(*text);
    texts.remove_prefix(size);
  }
  if (!texts.empty()) return std::nullopt;
  return object;
}

// The whole text must be consumed: "12" passes, "12x" stops early and aborts.
template <class Number>
Number read_number(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  expect(error == std::errc{} && end == text.data() + text.size(), "a described number reads back whole");
  return number;
}

// describe_json_value names the value so that it reads back as the same value.
void check_description(const json& value) {
  const std::string text = platform::describe_json_value(value);
  const auto quoted = [&](std::string_view prefix) {
    expect(starts_with(text, prefix) && text.size() > prefix.size() && text.back() == '`', "number in back quotes");
    return std::string_view(text).substr(prefix.size(), text.size() - prefix.size() - 1);
  };
  switch (value.type()) {
    case json::value_t::number_float: {
      const auto digits = quoted("floating point `");
      expect(digits.find('.') != std::string_view::npos, "a floating point number has a decimal point");
      expect(read_number<double>(digits) == value.get<double>(), "a floating point number reads back the same");
      break;
    }
    case json::value_t::number_integer:
      expect(read_number<std::int64_t>(quoted("integer `")) == value.get<std::int64_t>(), "integer reads back");
      break;
    case json::value_t::number_unsigned:
      expect(read_number<std::uint64_t>(quoted("integer `")) == value.get<std::uint64_t>(), "integer reads back");
      break;
    case json::value_t::string: {
      const auto named = starts_with(text, "string ") ? json_value(text.substr(7)) : std::nullopt;
      expect(named && *named == value, "a string reads back");
      break;
    }
    default: expect(!text.empty() && text != "unknown value", "every parsed value has a name");
  }
}

// The framework's operations take their arguments without changing the body.
void check_operation_args(const platform::Invoke& call, const std::string& key) {
  const bool bytes = std::holds_alternative<platform::RawBytes>(call.body);
  const json* found = member_of(call.body, key);
  const auto type_error = [&](std::string_view expected) {
    return platform::invalid_args(
        call.command, key,
        "invalid type: " + platform::describe_json_value(*found) + ", expected " + std::string(expected));
  };

  auto text = platform::string_arg(call, key);
  if (bytes) expect(!text && text.error() == platform::bytes_payload(call.command, key), "bytes body refused");
  else if (!found) expect(!text && text.error() == platform::missing_key(call.command, key), "missing key named");
  else if (found->is_string()) expect(text && *text == found->get_ref<const std::string&>(), "string taken whole");
  else expect(!text && text.error() == type_error("a string"), "wrong type named as the commands name it");

  auto optional = platform::optional_string_arg(call, key);
  if (!bytes && (!found || found->is_null())) expect(optional && !*optional, "absent or null gives nothing");
  if (optional && *optional)
    expect(found && found->is_string() && **optional == found->get_ref<const std::string&>(),
           "an optional string is the member");

  auto flag = platform::optional_bool_arg(call, key);
  if (!bytes && (!found || found->is_null())) expect(flag && !*flag, "absent or null gives no flag");
  else if (found && found->is_boolean()) expect(flag && *flag == found->get<bool>(), "a flag is the member");
  else if (found) expect(!flag && flag.error() == type_error("true or false"), "a flag of the wrong type named");

  auto strings = platform::strings_arg(call, key);
  if (strings) {
    expect(found && found->is_array() && found->size() == strings->size(), "a sequence of strings is the member");
    for (std::size_t i = 0; i < strings->size(); ++i) expect((*found)[i] == (*strings)[i], "each string kept");
  }

  auto number = platform::number_arg(call, key);
  expect(number.has_value() == (found && found->is_number()), "any number is a number");
  if (number) expect(*number == found->get<double>(), "number kept");

  auto id = platform::id_arg(call, key);
  if (id) {
    expect(found && found->is_number() && *id <= (std::uint64_t{1} << 53), "an id is a whole number up to 2^53");
    expect(static_cast<double>(*id) == found->get<double>(), "an id is the member's value");
  }

  auto value = platform::value_arg(call, key);
  expect(value.has_value() == !bytes, "any JSON body gives a value");
  if (value) {
    expect(found ? *value == *found : value->is_null(), "value is the member, or null");
    // The answer to a page is JSON text that reads back as the same value.
    std::string answer;
    platform::Responder responder("fuzz", [&](platform::Answer a) { answer = std::move(a.payload); });
    responder.resolve(*value);
    const auto read_back = json_value(answer);
    expect(read_back && *read_back == *value, "an answer is JSON text that reads back as its value");
  }
}

// A command's string arguments: taken whole, or the first that cannot be taken rejects the call
// and the command does not run.
void check_command_args(std::string_view bytes, bool is_bytes, const std::array<std::string_view, 2>& keys) {
  // Decoded afresh from the bytes, because check_body has moved its own body into another call. A
  // failure needs no check here, as check_body has already judged it.
  auto body = platform::decode_body(is_bytes, bytes);
  if (!body) return;
  // The expected outcome is worked out before the body moves into the call. The loop stops at the
  // first key that fails: {"path":"a","content":1} leaves "a" as the first value and the type
  // error for "content" as the answer, with the command not run.
  std::array<std::string, 2> expected_values;
  std::string first_error;
  for (std::size_t i = 0; i < keys.size() && first_error.empty(); ++i) {
    const std::string key(keys[i]);
    const json* found = member_of(*body, key);
    if (found && found->is_string()) expected_values[i] = found->get_ref<const std::string&>();
    else if (is_bytes) first_error = platform::bytes_payload(kCommand, key);
    else if (!found) first_error = platform::missing_key(kCommand, key);
    else
      first_error = platform::invalid_args(
          kCommand, key, "invalid type: " + platform::describe_json_value(*found) + ", expected a string");
  }

  // A list rather than a single answer, so that a second one would be noticed.
  std::vector<platform::Answer> answers;
  bool ran = false;
  platform::Invoke call{
      std::string(kCommand),
      std::move(*body),
      platform::Responder(std::string(kCommand), [&](platform::Answer a) { answers.push_back(std::move(a)); }),
      {}};
  celdor::run_with_args<2>(
      call, keys, [&](std::string first, std::string second) -> std::expected<std::string, std::string> {
        ran = true;
        expect(first == expected_values[0] && second == expected_values[1], "the command gets the members unchanged");
        // Handing back the first argument lets the check below recognise the result in the
        // answer's payload.
        return first;
      });
  expect(answers.size() == 1, "answered exactly once");
  expect(ran == first_error.empty(), "the command runs only with every argument");
  // A string result goes out as plain text, not as JSON, so the payload equals the argument
  // without quotes.
  if (ran)
    expect(answers[0].ok && !answers[0].is_json && answers[0].payload == expected_values[0], "its result answers");
  else expect(!answers[0].ok && answers[0].payload == first_error, "the first argument's error answers");
}

void check_body(bool is_bytes, std::string_view bytes) {
  auto body = platform::decode_body(is_bytes, bytes);
  if (is_bytes) {
    expect(body && std::get<platform::RawBytes>(*body).bytes == bytes, "raw bytes pass unchanged");
  } else {
    const auto expected = expected_body(bytes);
    expect(body.has_value() == expected.has_value(),
           "a body decodes when it is one JSON value, not too deeply nested, or an object and its string parts");
    if (!body) {
      expect(starts_with(body.error(), "invalid call body: "), "an undecodable body is named");
      return;
    }
    const json& value = std::get<json>(*body);
    expect(value == *expected, "a body decodes to its value");
    check_description(value);
    if (value.is_object() || value.is_array())
      for (const auto& member : value) check_description(member);
  }

  const auto keys = keys_of(*body);
  platform::Invoke call{
      std::string(kCommand), std::move(*body), platform::Responder("fuzz", [](platform::Answer) {}), {}};
  for (const auto& key : keys) check_operation_args(call, key);
  call.responder.resolve_null();

  check_command_args(bytes, is_bytes, {"path", "content"});
  if (keys.size() > 6) check_command_args(bytes, is_bytes, {keys[5], keys.back()});
}

// read_call_message agrees with GLib's own reading of each part.
void check_message(GVariant* params) {
  const bool well_typed = g_variant_is_of_type(params, G_VARIANT_TYPE(platform::protocol::kInvokeType));
  auto call = platform::read_call_message(params);
  expect(call.has_value() == well_typed, "exactly the calls of the protocol's type are read");
  if (!call) return;

  const auto child = [&](gsize index) { return platform::GVariantPtr(g_variant_get_child_value(params, index)); };
  expect(std::strcmp(g_variant_get_string(child(0).get(), nullptr), call->command) == 0, "command");
  expect(std::strcmp(g_variant_get_string(child(1).get(), nullptr), call->url) == 0, "address");
  expect(g_utf8_validate(call->command, -1, nullptr) && g_utf8_validate(call->url, -1, nullptr), "names are text");
  const auto ancestors = child(2);
  expect(g_variant_n_children(ancestors.get()) == call->ancestors.size(), "as many ancestors");
  for (gsize i = 0; i < call->ancestors.size(); ++i) {
    const auto ancestor = platform::GVariantPtr(g_variant_get_child_value(ancestors.get(), i));
    expect(g_variant_get_string(ancestor.get(), nullptr) == call->ancestors[i], "each ancestor, in its order");
  }
  expect(g_variant_get_uint64(child(3).get()) == call->document, "document");
  expect(static_cast<bool>(g_variant_get_boolean(child(4).get())) == call->is_bytes, "kind of body");
  const auto body = child(5);
  const std::string_view raw(static_cast<const char*>(g_variant_get_data(body.get())), g_variant_get_size(body.get()));
  expect(raw == call->body_bytes(), "body bytes");

  check_body(call->is_bytes, call->body_bytes());
}

platform::GVariantPtr variant_from(const GVariantType* type, std::string_view bytes) {
  // Untrusted: GLib checks the serialised form as it reads it, as it does for a message from the web process.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  // A new variant's reference is floating; sinking it makes it one the pointer owns. The variant
  // keeps its own hold on the bytes, so `data` can be released straight after.
  platform::GVariantPtr variant(g_variant_ref_sink(g_variant_new_from_bytes(type, data, FALSE)));
  g_bytes_unref(data);
  return variant;
}

}  // namespace

// The first byte says what the rest is: a message of any type, a message of the call's type, a
// JSON body or a bytes body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is nothing to choose by, and `size - 1` would wrap around.
  if (size == 0) return 0;
  const std::string_view rest = celdor::fuzz::as_text(data + 1, size - 1);
  // The remainder decides: a first byte of 6 gives 2, a JSON body.
  switch (data[0] % 4) {
    case 0: {
      // A boxed variant carries its type within its own bytes, so the input chooses the type too;
      // the other message case fixes it to the call's type and gets past the type check every
      // time.
      auto boxed = variant_from(G_VARIANT_TYPE_VARIANT, rest);
      platform::GVariantPtr params(g_variant_get_variant(boxed.get()));
      check_message(params.get());
      break;
    }
    case 1: check_message(variant_from(G_VARIANT_TYPE(platform::protocol::kInvokeType), rest).get()); break;
    case 2: check_body(false, rest); break;
    case 3: check_body(true, rest); break;
  }
  return 0;
}
