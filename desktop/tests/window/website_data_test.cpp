// What sites store lasts across runs like a browser's, and only under the program's own folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIdentifier = "com.kelvanto.celdor";

// Sets a cookie that lasts a day and one that lasts the session, once asked; says what it has.
constexpr const char* kCookiePage = R"(<!DOCTYPE html><title>cookies</title><script>
  if (location.search === "?set") {
    document.cookie = "kept=1; max-age=86400; path=/";
    document.cookie = "session=1; path=/";
  }
</script>)";

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class WebsiteData : public ::testing::Test {
 protected:
  std::string cookies_after_start(const std::string& query) {
    auto app = build_app(test_context({}, server_.url("/cookies" + query)));
    EXPECT_TRUE(wait_for_page(*app, server_.url("/cookies")));
    const auto cookies = run_script(main_view(*app), "return document.cookie;");
    EXPECT_TRUE(cookies.ok) << cookies.value;
    return cookies.value;
  }

  void SetUp() override { server_.add_page("/cookies", kCookiePage); }

  TempDir dirs_;
  ScopedEnv data_{"XDG_DATA_HOME", dirs_.file("data")};
  ScopedEnv cache_{"XDG_CACHE_HOME", dirs_.file("cache")};
  LoopbackServer server_;
};

TEST_F(WebsiteData, ACookieWithAnExpiryOutlivesTheProgramAndASessionCookieDoesNot) {
  EXPECT_EQ(cookies_after_start("?set"), "\"kept=1; session=1\"");
  EXPECT_EQ(cookies_after_start(""), "\"kept=1\"");

  const std::string cookie_file = dirs_.file("data/") + kIdentifier + "/cookies.sqlite";
  struct stat info {};
  ASSERT_EQ(::stat(cookie_file.c_str(), &info), 0) << cookie_file;
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_GT(info.st_size, 0);
  // Nothing of the web view's outside the folders named after the program.
  EXPECT_EQ(names_in(dirs_.file("data")), std::vector<std::string>{kIdentifier});
  // The graphics driver's shader cache is every program's, not the web view's.
  auto caches = names_in(dirs_.file("cache"));
  std::erase(caches, "mesa_shader_cache");
  EXPECT_EQ(caches, std::vector<std::string>{kIdentifier});
  for (const auto& base : {g_get_user_data_dir(), g_get_user_cache_dir()})
    EXPECT_FALSE(fs::exists(fs::path(base) / g_get_prgname())) << base;
}

TEST_F(WebsiteData, AnIncognitoWindowKeepsNothing) {
  auto context = test_context({}, server_.url("/cookies?set"));
  context.config.windows.front().webview.incognito = true;
  {
    auto app = build_app(std::move(context));
    ASSERT_TRUE(wait_for_page(*app, server_.url("/cookies")));
  }
  EXPECT_EQ(cookies_after_start(""), "\"\"");
}

}  // namespace
}  // namespace celdor::test
