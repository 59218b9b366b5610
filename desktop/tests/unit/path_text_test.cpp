#include "lib/text/path_text.hpp"

#include <gtest/gtest.h>

namespace celdor {
namespace {

TEST(PathText, ReplacesEachMaximalInvalidSubsequenceOnce) {
  struct Case {
    std::string bytes, text;
  };
  const std::string R = "\xEF\xBF\xBD";
  // clang-format off
  const Case cases[] = {
      // The Unicode standard's own example (chapter 3, U+FFFD substitution of maximal subparts).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"plain/ascii.md", "plain/ascii.md"},
      {"caf\xC3\xA9 \xF0\x9F\x93\x84.md", "caf\xC3\xA9 \xF0\x9F\x93\x84.md"},
      {"\xC0\xAF", R + R},             // overlong form: never a valid lead
      {"\xED\xA0\x80", R + R + R},     // surrogate: E0..9F only after ED
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"x\xE2\x82", "x" + R},           // truncated at the end: one replacement
      {"\xFF", R},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(path_text(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace celdor
