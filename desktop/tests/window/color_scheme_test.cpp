// The window follows the desktop's colour scheme as the desktop portal's settings tell it, on a
// session bus of the test's own with a stand-in for the portal.
#include <gtest/gtest.h>

#include "support/harness.hpp"
#include "support/session_bus.hpp"

namespace celdor::test {
namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

bool toolkit_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), kPreferDark, &dark, nullptr);
  return dark;
}

// The portal's settings interface: current portals have ReadOne, older ones only Read, whose
// answer is wrapped in one more variant.
std::string settings_interface(bool newer) {
  const std::string read_one = R"(<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
                                  <arg type="v" direction="out"/></method>)";
  return std::string(R"(<interface name="org.freedesktop.portal.Settings">)") + (newer ? read_one : "") +
         R"(<method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
              <arg type="v" direction="out"/></method>
            <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
          </interface>)";
}

class ColorSchemeTest : public ::testing::Test {
 protected:
  // The user's own toolkit setting says dark, as a settings file could.
  void SetUp() override { g_object_set(gtk_settings_get_default(), kPreferDark, TRUE, nullptr); }
  void TearDown() override { g_object_set(gtk_settings_get_default(), kPreferDark, FALSE, nullptr); }

  std::unique_ptr<platform::Application> start() {
    auto app = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html"));
    EXPECT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
    return app;
  }
  // Whether the window calls its theme dark or light and the page is shown so, soon: the web
  // process hears of a change a moment later.
  bool shows_dark(platform::Application& app, bool dark) {
    const std::string wanted = dark ? R"(["dark",true])" : R"(["light",false])";
    std::string seen;
    const bool matched = run_until(
        [&] {
          seen = run_script(main_view(app),
                            "return [await celdor.window.theme(), "
                            "matchMedia('(prefers-color-scheme: dark)').matches];")
                     .value;
          return seen == wanted;
        },
        5s);
    if (!matched) ADD_FAILURE() << "seen " << seen << ", wanted " << wanted;
    return matched;
  }

  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
};

TEST_F(ColorSchemeTest, FollowsThePortalLiveAndGivesTheToolkitItsOwnChoiceBack) {
  for (const bool newer : {true, false}) {
    PrivateSessionBus bus;
    guint32 scheme = 2;  // prefer light
    BusService portal(bus.address(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                      settings_interface(newer), [&](const std::string& method, GVariant* parameters) -> GVariant* {
                        const char* ns = nullptr;
                        const char* key = nullptr;
                        g_variant_get(parameters, "(&s&s)", &ns, &key);
                        EXPECT_STREQ(ns, "org.freedesktop.appearance");
                        EXPECT_STREQ(key, "color-scheme");
                        GVariant* value = g_variant_new_uint32(scheme);
                        return g_variant_new("(v)", method == "Read" ? g_variant_new_variant(value) : value);
                      });
    auto app = start();
    ASSERT_TRUE(run_until([] { return !toolkit_dark(); })) << newer;
    EXPECT_TRUE(shows_dark(*app, false));

    const std::pair<guint32, bool> changes[] = {{1, true}, {2, false}, {0, true}};  // 0: no preference
    for (const auto& [value, dark] : changes) {
      portal.emit("org.freedesktop.portal.Settings", "SettingChanged",
                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(value)));
      EXPECT_TRUE(run_until([&, dark = dark] { return toolkit_dark() == dark; })) << newer << " " << value;
      EXPECT_TRUE(shows_dark(*app, dark));
    }
    // Other settings change nothing.
    portal.emit("org.freedesktop.portal.Settings", "SettingChanged",
                g_variant_new("(ssv)", "org.freedesktop.appearance", "accent-color", g_variant_new_uint32(2)));
    portal.emit("org.freedesktop.portal.Settings", "SettingChanged",
                g_variant_new("(ssv)", "org.gnome.desktop.interface", "color-scheme", g_variant_new_uint32(2)));
    run_for(300ms);
    EXPECT_TRUE(toolkit_dark());

    portal.emit("org.freedesktop.portal.Settings", "SettingChanged",
                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2)));
    ASSERT_TRUE(run_until([] { return !toolkit_dark(); }));
    app.reset();
    EXPECT_TRUE(toolkit_dark());
  }
}

TEST_F(ColorSchemeTest, WithoutAPortalTheToolkitsChoiceStays) {
  for (const bool with_bus : {false, true}) {
    std::optional<PrivateSessionBus> bus;  // a bus with no portal on it
    if (with_bus) bus.emplace();
    auto app = start();
    run_for(500ms);
    EXPECT_TRUE(toolkit_dark()) << with_bus;
    EXPECT_TRUE(shows_dark(*app, true)) << with_bus;
  }
}

}  // namespace
}  // namespace celdor::test
