/*
 * Checks how get_server_url picks its answer: the environment variable if it holds usable text,
 * else the server_url member of config.json under HOME, else the built-in default. A source that
 * is absent, blank or malformed gives no error; the next one is tried. The fixture owns a
 * temporary home, but the tests set HOME themselves, because some need it unset, empty or wrong.
 * The last test reads another member of the same file, server_grants.
 */
#include "lib/commands/server_url.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "lib/build_settings.hpp"
#include "lib/settings/user_config.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

class ServerUrl : public ::testing::Test {
 protected:
  // Only the folder is made here, so a test that writes no config.json sees a missing file.
  void SetUp() override { fs::create_directories(home_.file(".config/kelvanto-celdor")); }
  // Opening the stream empties the file, so each call replaces the former text. The unnamed stream
  // is destroyed at the end of the statement, which puts the text in the file before the next
  // read.
  void write_config(const std::string& text) {
    std::ofstream(home_.file(".config/kelvanto-celdor/config.json")) << text;
  }

  const std::string fallback{kDefaultServerUrl};
  test::TempDir home_;
};

TEST_F(ServerUrl, EnvironmentWinsTrimmedAndSkipsTheFileWhenBlank) {
  ScopedEnv home("HOME", home_.path());
  write_config(R"({"server_url": "http://from-file"})");
  {
    // Trimming goes beyond ASCII: the no-break space U+00A0 at the end is removed along with the
    // tab and the newline.
    ScopedEnv url("KELVANTO_SERVER_URL", " \t http://from-env:8080/x \n\u00A0");
    EXPECT_EQ(get_server_url(), "http://from-env:8080/x");
  }
  // U+3000 and U+2028 also count as blank, so a variable made of such characters is passed over
  // like an empty one.
  for (const char* blank : {"", "   ", "\n\u3000\u2028"}) {
    ScopedEnv url("KELVANTO_SERVER_URL", blank);
    EXPECT_EQ(get_server_url(), "http://from-file") << blank;
  }
  // The byte FF occurs in no UTF-8 text, so the variable is skipped as a whole rather than
  // repaired.
  ScopedEnv not_utf8("KELVANTO_SERVER_URL", "http://\xFF");
  EXPECT_EQ(get_server_url(), "http://from-file");
}

TEST_F(ServerUrl, ConfigFileCases) {
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  ScopedEnv home("HOME", home_.path() + "/");  // a trailing separator is not doubled
  const std::pair<std::string, std::string> cases[] = {
      {R"({"server_url": "https://editor.example/app"})", "https://editor.example/app"},
      {" \n{\"server_url\": \"  https://spaced.example \", \"other\": [1, {}]}\r\n\t", "https://spaced.example"},
      {R"({"server_url": "word"})", "word"},
      {R"({"server_url": "http:\/\/escaped.example\u002Fx"})", "http://escaped.example/x"},
      {R"({"server_url": 42})", fallback},
      {R"({"server_url": null})", fallback},
      {R"({"server_url": ""})", fallback},
      {R"({"server_url": "   "})", fallback},
      {R"({"other": "https://x"})", fallback},
      {R"(["https://x"])", fallback},
      {R"({"server_url": "https://x"} x)", fallback},
      {R"({"server_url": "https://x"}{})", fallback},
      {R"({"server_url": "https://x",})", fallback},
      {std::string(R"({"server_url": "https://x"})") + '\0' + "trailing", fallback},  // a NUL ends no JSON text
      {"{\"server_url\": \"https://\xFF\"}", fallback},
      {"", fallback},
  };
  for (const auto& [text, expected] : cases) {
    write_config(text);
    EXPECT_EQ(get_server_url(), expected) << text;
  }
}

TEST_F(ServerUrl, MissingOrUnreadableSourcesFallBack) {
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  write_config(R"({"server_url": "https://from-file"})");
  {
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(get_server_url(), fallback);
  }
  {
    ScopedEnv home("HOME", home_.path() + "/nowhere");
    EXPECT_EQ(get_server_url(), fallback);
  }
  ScopedEnv home("HOME", home_.path());
  fs::remove(home_.file(".config/kelvanto-celdor/config.json"));
  // A folder now bears the file's name, so the path exists but yields no text.
  fs::create_directory(home_.file(".config/kelvanto-celdor/config.json"));
  EXPECT_EQ(get_server_url(), fallback);
}

TEST_F(ServerUrl, EmptyHomeReadsRelativeToTheWorkingDirectory) {
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  ScopedEnv home("HOME", "");
  write_config(R"({"server_url": "https://relative"})");
  const auto previous = fs::current_path();
  fs::current_path(home_.path());
  // The answer is taken while the working folder is the temporary home, and checked only after the
  // former folder is back.
  const std::string answer = get_server_url();
  fs::current_path(previous);
  EXPECT_EQ(answer, "https://relative");
  // An empty HOME differs from an unset one: the path gets no leading slash, so it is looked up
  // from the working folder.
  EXPECT_EQ(config_file_path(""), ".config/kelvanto-celdor/config.json");
}

TEST_F(ServerUrl, EachCallReadsTheSourcesAnew) {
  ScopedEnv url("KELVANTO_SERVER_URL", std::nullopt);
  ScopedEnv home("HOME", home_.path());
  write_config(R"({"server_url": "https://first"})");
  EXPECT_EQ(get_server_url(), "https://first");
  write_config(R"({"server_url": "https://second"})");
  EXPECT_EQ(get_server_url(), "https://second");
}

TEST(DefaultServerUrl, IsAnHttpsAddressOnARemoteHost) {
  const std::string url(kDefaultServerUrl);
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_TRUE(url.ends_with("/celdor.php")) << url;
  // A build set up with a loopback address as its default fails on these two checks.
  EXPECT_EQ(url.find("localhost"), std::string::npos);
  EXPECT_EQ(url.find("127."), std::string::npos);
}

// The switch that keeps the server's pages away from the program's grants.
TEST_F(ServerUrl, ServerGrantsAreOffOnlyForAnExplicitFalse) {
  ScopedEnv home("HOME", home_.path());
  EXPECT_TRUE(server_grants_enabled());  // no file
  // Only the JSON value false at the top level turns the grants off. The string "false", 0 and
  // null leave them on, and so does false inside an array or in a text that does not parse.
  const std::pair<std::string, bool> cases[] = {
      {R"({"server_grants": false})", false},
      {R"({"server_url": "https://editor.example", "server_grants": false})", false},
      {R"({"server_grants": true})", true},
      {R"({"server_grants": "false"})", true},
      {R"({"server_grants": 0})", true},
      {R"({"server_grants": null})", true},
      {R"({"server_url": "https://editor.example"})", true},
      {R"([{"server_grants": false}])", true},
      {R"({"server_grants": false)", true},  // not JSON: the file says nothing
      {std::string(R"({"server_grants": false})") + '\0', true},
  };
  for (const auto& [text, enabled] : cases) {
    write_config(text);
    EXPECT_EQ(server_grants_enabled(), enabled) << text;
  }
}

}  // namespace
}  // namespace celdor
