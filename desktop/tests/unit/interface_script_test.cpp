#include <gtest/gtest.h>

#include <string>

#include "platform/bridge/bridge.hpp"

namespace celdor {
namespace {

TEST(InterfaceScript, EachBundleGoesInOnceWholeInItsOwnBlockInOrder) {
  const std::string first = "celdor.first = 1;";
  const std::string second = "/* @bundles@ */\nceldor.second = 2;";  // names the place, yet is taken whole
  const std::string script = platform::compose_interface_script({first, second});
  const std::string blocks = "{\n" + first + "\n}\n{\n" + second + "\n}\n";
  const auto at = script.find(blocks);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(script.find(first), script.rfind(first));
  EXPECT_EQ(script.find(second), script.rfind(second));
  EXPECT_EQ(script.find("/* @bundles@ */"), script.find(second) + second.find("/* @bundles@ */"));
  // Between the helpers they use and what freezes them.
  EXPECT_LT(script.find("const forget ="), at);
  EXPECT_GE(script.find("const freeze ="), at + blocks.size());
}

}  // namespace
}  // namespace celdor
