/*
 * Checks the main window of a built application from outside, through GTK and WebKit calls: its
 * title, sizes and icon, the pages its own scheme answers with, and the script policy applied to
 * them. The fixture builds a fresh application for each window test and waits for its first page
 * before the body runs. The policy test builds its own applications instead, because the policy
 * has to be in the context before build_app takes it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html"));
    window_ = app_->window("main")->gtk_window();
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/test.html"));
  }

  // Declaration order matters: data_ takes its path from home_, and members are destroyed in
  // reverse, so the application goes first, then the variable's scope ends, then the folder's.
  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  std::unique_ptr<platform::Application> app_;
  GtkWindow* window_ = nullptr;
};

TEST_F(MainWindow, HasTheProductTitleSizeAndLimits) {
  EXPECT_STREQ(gtk_window_get_title(window_), "Kelvanto Celdor");
  EXPECT_TRUE(gtk_window_get_resizable(window_));
  EXPECT_TRUE(gtk_window_get_decorated(window_));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_)));
  int width = 0, height = 0;
  // Size changes reach the window through the event loop, so each size is polled for rather than
  // read once. The captured width and height keep the last reading for the failure message.
  ASSERT_TRUE(run_until([&] {
    gtk_window_get_size(window_, &width, &height);
    return width == 1280 && height == 800;
  })) << width
      << "x" << height;

  // The toolkit holds the window to its minimum; there is no maximum.
  gtk_window_resize(window_, 300, 200);
  EXPECT_TRUE(run_until([&] {
    gtk_window_get_size(window_, &width, &height);
    return width == 800 && height == 600;
  })) << width
      << "x" << height;
  gtk_window_resize(window_, 1900, 1000);
  ASSERT_TRUE(run_until([&] {
    gtk_window_get_size(window_, &width, &height);
    return width == 1900 && height == 1000;
  })) << width
      << "x" << height;
}

TEST_F(MainWindow, ShowsTheDefaultIconAndAScriptEnabledWebView) {
  GdkPixbuf* icon = gtk_window_get_icon(window_);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  const auto& expected = app_->context().default_icon->rgba;
  // Compares raw memory, so it relies on rows without padding: 32 pixels of 4 bytes make 128 bytes
  // a row, 4096 in all.
  EXPECT_EQ(0, memcmp(gdk_pixbuf_read_pixels(icon), expected.data(), expected.size()));

  WebKitSettings* settings = webkit_web_view_get_settings(main_view(*app_));
  EXPECT_TRUE(webkit_settings_get_enable_javascript(settings));
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
  // Script results come back as JSON, so a string carries its own quotes.
  EXPECT_EQ(run_script(main_view(*app_), "return typeof window.celdor.invoke;").value, "\"function\"");
}

TEST_F(MainWindow, TheProgramsSchemeServesItsOnePageAndNothingElse) {
  // The address as the engine parses it, and the status the program answered.
  const std::pair<const char*, guint> cases[] = {
      {"celdor://localhost/test.html", 200},
      {"celdor://localhost/test.html?x=1#y", 200},
      {"celdor://localhost/a/../test.html", 200},  // dot segments are gone before the request
      {"celdor://localhost/missing.html", 404},
      {"celdor://localhost/test.html/", 404},
      {"celdor://localhost//test.html", 404},
      {"celdor://localhost/%74est.html", 404},
      {"celdor://localhost/..%2ftest.html", 404},
      {"celdor://localhost/TEST.HTML", 404},
      {"celdor://localhost/", 404},
      {"celdor://elsewhere/test.html", 404},
      {"celdor://localhost:8080/test.html", 404},
  };
  // All cases share one view, each load replacing the last. A 404 answer still leaves a main
  // resource with a response, which is where the status is read.
  for (const auto& [url, status] : cases) {
    webkit_web_view_load_uri(main_view(*app_), url);
    ASSERT_TRUE(run_until([&] { return !webkit_web_view_is_loading(main_view(*app_)); })) << url;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(main_view(*app_));
    ASSERT_NE(resource, nullptr) << url;
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    ASSERT_NE(response, nullptr) << url;
    EXPECT_EQ(webkit_uri_response_get_status_code(response), status) << url;
  }
}

TEST(OwnPages, CarryThePolicyTheConfigurationNames) {
  // The page's inline script renames it, unless a policy forbids scripts.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "ran"},
      {"script-src 'none'", "quiet"},
  };
  // Each case gets its own data folder and application, torn down before the next case begins.
  for (const auto& [csp, title] : cases) {
    TempDir home;
    ScopedEnv data{"XDG_DATA_HOME", home.file("data")};
    auto context =
        test_context({{"/policed.html", "<!DOCTYPE html><title>quiet</title><script>document.title = 'ran';</script>"}},
                     "policed.html");
    context.config.security.csp = csp;
    auto app = build_app(std::move(context));
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/policed.html"));
    // Without a policy the inline script turns "quiet" into "ran"; with script-src 'none' it is
    // blocked and the title from the markup stays.
    EXPECT_EQ(run_script(main_view(*app), "return document.title;").value, std::string("\"") + title + "\"");
    // The policy binds the page, not the program: its interface is there all the same.
    EXPECT_EQ(run_script(main_view(*app), "return typeof window.celdor.invoke;").value, "\"function\"");
  }
}

}  // namespace
}  // namespace celdor::test
