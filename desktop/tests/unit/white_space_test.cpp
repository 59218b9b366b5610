#include "lib/text/white_space.hpp"

#include <gtest/gtest.h>

namespace celdor {
namespace {

TEST(WhiteSpace, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
  // Tab, LF, VT, FF, CR, space, NEL, NBSP, ogham, en quad..hair space, LS, PS, NNBSP, MMSP, ideographic.
  const std::string all = "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F\u3000";
  EXPECT_EQ(trim_white_space(all + "https://a.example/x y" + all), "https://a.example/x y");
  EXPECT_EQ(trim_white_space(all), "");
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(WhiteSpace, KeepsCharactersOutsideTheProperty) {
  // Zero-width space, word joiner, BOM and Mongolian vowel separator are not White_Space.
  for (const std::string edge : {"\u200B", "\u2060", "\uFEFF", "\u180E"}) {
    EXPECT_EQ(trim_white_space(edge + "x" + edge), edge + "x" + edge);
  }
}

}  // namespace
}  // namespace celdor
