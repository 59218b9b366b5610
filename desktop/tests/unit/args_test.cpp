#include "lib/dispatch/args.hpp"

#include <gtest/gtest.h>

namespace celdor {
namespace {

using nlohmann::json;

TEST(Args, DescribesValuesOfTheWrongType) {
  const std::pair<json, std::string> cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {42, "integer `42`"},
      {-7, "integer `-7`"},
      {json::parse("18446744073709551615"), "integer `18446744073709551615`"},
      {1.5, "floating point `1.5`"},
      {json::parse("2.0"), "floating point `2.0`"},
      {json::parse("1e21"), "floating point `1000000000000000000000.0`"},
      {json::array({1}), "sequence"},
      {json::object(), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describe_json_value(value), text) << value.dump();
}

TEST(Args, TakesStringsAndRejectsEverythingElseWithTheExactMessage) {
  const auto take = [](platform::Body body, const char* key) { return take_string_arg(body, "list_dir", key); };

  EXPECT_EQ(take(json{{"path", "/tmp"}, {"flag", true}}, "path"), "/tmp");
  EXPECT_EQ(take(json{{"path", ""}}, "path"), "");

  const std::pair<platform::Body, std::string> errors[] = {
      {json{{"path", "/tmp"}}, "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json{{"Ext", "md"}}, "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json::array({"md"}), "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json(nullptr), "invalid args `ext` for command `list_dir`: command list_dir missing required key ext"},
      {json{{"ext", nullptr}}, "invalid args `ext` for command `list_dir`: invalid type: null, expected a string"},
      {json{{"ext", 42}}, "invalid args `ext` for command `list_dir`: invalid type: integer `42`, expected a string"},
      {json{{"ext", json::object()}}, "invalid args `ext` for command `list_dir`: invalid type: map, expected a string"},
      {platform::RawBytes{"md"},
       "invalid args `ext` for command `list_dir`: command list_dir expected a value for key ext but the IPC call "
       "used a bytes payload"},
  };
  for (const auto& [body, message] : errors) {
    auto result = take(body, "ext");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), message);
  }
}

TEST(Args, MovesTheTextOutOfTheBody) {
  platform::Body body = json{{"content", std::string(1 << 20, 'x')}};
  auto content = take_string_arg(body, "write_text_file", "content");
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->size(), 1u << 20);
  EXPECT_TRUE(std::get<json>(body)["content"].get_ref<std::string&>().empty());
}

}  // namespace
}  // namespace celdor
