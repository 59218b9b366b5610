/*
 * Checks that a text is accepted only when the whole of it is one JSON value, so that a raw NUL
 * byte is an error wherever it stands. Each text goes through read_strict_json, which answers with
 * an empty result, and parse_strict_json, which throws.
 */
#include "platform/core/strict_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace celdor::platform {
namespace {

using namespace std::string_literals;
using nlohmann::json;

TEST(StrictJson, ANulByteIsNoEndOfTheText) {
  const std::pair<std::string, bool> cases[] = {
      {" {\"a\": [1, \"\\u0000\"]} \n", true},
      {"{\"a\": 1}\0"s, false},
      {"{\"a\": 1} \0 trailing"s, false},
      {"12\0 34"s, false},
      {"\"a\0b\""s, false},
      {"[1,\0 2]"s, false},
      {"\0{}"s, false},
      {"{} {}", false},
  };
  for (const auto& [text, is_json] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_strict_json(text).has_value(), is_json);
    EXPECT_EQ(read_strict_json<nlohmann::ordered_json>(text).has_value(), is_json);
    bool parsed = true;
    try {
      parse_strict_json(text);
    } catch (const json::parse_error&) {
      parsed = false;
    }
    EXPECT_EQ(parsed, is_json);
  }
  EXPECT_EQ(read_strict_json("[1, {\"b\": null}]"), json::parse("[1, {\"b\": null}]"));
}

TEST(StrictJson, SaysWhereTheNulIs) {
  try {
    parse_strict_json("{} \0x"s);
    FAIL() << "a NUL after the value was taken for the end of the text";
  } catch (const json::parse_error& e) {
    // Bytes are counted from 1: two braces and a space come first, so the NUL is byte 4.
    EXPECT_EQ(e.byte, 4u);
    EXPECT_STREQ(e.what(),
                 "[json.exception.parse_error.101] parse error at byte 4: syntax error after the value - "
                 "a NUL byte; expected end of input");
  }
}

}  // namespace
}  // namespace celdor::platform
