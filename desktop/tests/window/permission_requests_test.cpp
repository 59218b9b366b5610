// What a page may read of the user's machine: the clipboard for the program's pages and the
// window's trusted server, after a click; nothing for any other page.
#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

// Reads the clipboard when clicked; says what came of it.
constexpr const char* kPage = R"(<!DOCTYPE html><title>clipboard</title><body style="height: 100vh"><script>
  window.read = null;
  addEventListener("click", () => navigator.clipboard.readText().then(
      (text) => read = "read: " + text, (error) => read = "refused: " + error.name));
</script>)";

class PermissionRequests : public ::testing::Test {
 protected:
  void SetUp() override { server_.add_page("/clipboard", kPage); }

  // Clicks the page shown by `app`, once the clipboard holds a text of another program's.
  std::string read_after_click(platform::Application& app) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "copié ailleurs", -1);
    click_page(main_view(app));
    std::string read;
    run_until([&] {
      read = run_script(main_view(app), "return read;").value;
      return read != "null";
    });
    return read;
  }

  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  LoopbackServer server_;
};

TEST_F(PermissionRequests, TheClipboardIsReadByTheProgramsPagesAndTheTrustedServerOnly) {
  {
    auto app = build_app(test_context({{"/clipboard.html", kPage}}, "clipboard.html"));
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/clipboard.html"));
    EXPECT_EQ(read_after_click(*app), "\"read: copié ailleurs\"");
  }
  {
    ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/clipboard"));
    auto app = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
    EXPECT_EQ(read_after_click(*app), "\"read: copié ailleurs\"");
  }
  {
    auto app = build_app(test_context({}, server_.url("/clipboard")));  // a server no first page chose
    ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
    EXPECT_EQ(read_after_click(*app), "\"refused: NotAllowedError\"");
  }
}

TEST_F(PermissionRequests, NoPageGetsTheUsersLocation) {
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/clipboard"));
  auto app = build_app(test_context({}, "index.html"));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
  click_page(main_view(*app));
  const auto located = run_script(main_view(*app), R"(
    return await new Promise((resolve) => navigator.geolocation.getCurrentPosition(
        () => resolve("located"), (error) => resolve("refused: " + error.code)));)");
  EXPECT_EQ(located.value, "\"refused: 1\"");  // PERMISSION_DENIED
}

}  // namespace
}  // namespace celdor::test
