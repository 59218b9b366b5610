#include "lib/text/utf8.hpp"

#include <gtest/gtest.h>

namespace celdor {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  const std::string ascii(21, 'a');  // long enough for the eight-byte steps
  // clang-format off
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {std::string("a\0b", 3), true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84 \xF4\x8F\xBF\xBF", true},
      {"\xEF\xBB\xBF" "BOM", true},
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"\xE2\x82", false},          // cut short at the end
      {"\xE2\x82x", false},
      {"\xFF", false},
      {ascii + "\xC3\xA9" + ascii, true},
      {ascii + "\xE9" + ascii, false},
      {ascii + ascii + "\xE9", false},
      {std::string(7, 'a') + "\xC3\xA9", true},  // a sequence across an eight-byte step
  };
  // clang-format on
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_utf8(bytes), valid) << testing::PrintToString(bytes);
}

}  // namespace
}  // namespace celdor
