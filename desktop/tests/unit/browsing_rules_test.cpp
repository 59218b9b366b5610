// The rules of what a page may do beyond itself, and of the window's keys.
#include <gtest/gtest.h>

#include "platform/browsing/external_links.hpp"
#include "platform/browsing/permission_requests.hpp"
#include "platform/window/shortcuts.hpp"

namespace celdor::platform {
namespace {

TEST(BrowsingRules, OnlyWebAndProgramAddressesAreShownInTheView) {
  // clang-format off
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/", true}, {"http://127.0.0.1:8080/a", true}, {"celdor://localhost/index.html", true},
      {"about:blank", true},          {"data:text/html,x", true},       {"blob:https://example.org/1", true},
      {"HTTPS://example.org/", true}, {"mailto:a@example.org", false},  {"tel:+33123456789", false},
      {"file:///etc/passwd", false},  {"ftp://example.org/", false},    {"sms:+33123456789", false},
      {"", false},                    {"no scheme", false},
  };
  // clang-format on
  for (const auto& [url, shown] : cases) EXPECT_EQ(is_shown_in_view(url), shown) << url;
}

TEST(BrowsingRules, PermissionsGoToTheProgramAndItsTrustedServerOnly) {
  struct Case {
    PermissionKind permission;
    PageKind page;
    bool user_active;
    bool granted;
  };
  const Case cases[] = {
      {PermissionKind::clipboard_read, PageKind::local, true, true},
      {PermissionKind::clipboard_read, PageKind::server, true, true},
      {PermissionKind::clipboard_read, PageKind::remote, true, false},
      {PermissionKind::clipboard_read, PageKind::local, false, false},
      {PermissionKind::notifications, PageKind::server, false, true},
      {PermissionKind::notifications, PageKind::local, true, false},
      {PermissionKind::notifications, PageKind::remote, true, false},
      {PermissionKind::other, PageKind::local, true, false},
      {PermissionKind::other, PageKind::server, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(permission_granted(c.permission, c.page, c.user_active), c.granted)
        << static_cast<int>(c.permission) << " " << static_cast<int>(c.page) << " " << c.user_active;
}

TEST(BrowsingRules, TheWindowsKeys) {
  const auto ctrl = GDK_CONTROL_MASK;
  const struct {
    guint key;
    GdkModifierType state;
    Shortcut shortcut;
  } cases[] = {
      {GDK_KEY_p, ctrl, Shortcut::print},
      {GDK_KEY_P, GdkModifierType(ctrl | GDK_LOCK_MASK), Shortcut::print},  // Caps Lock on
      {GDK_KEY_f, GdkModifierType(ctrl | GDK_MOD2_MASK), Shortcut::find},   // Num Lock on
      {GDK_KEY_F11, GdkModifierType(0), Shortcut::fullscreen},
      {GDK_KEY_f, GdkModifierType(0), Shortcut::none},
      {GDK_KEY_f, GdkModifierType(ctrl | GDK_SHIFT_MASK), Shortcut::none},
      {GDK_KEY_p, GdkModifierType(ctrl | GDK_MOD1_MASK), Shortcut::none},
      {GDK_KEY_F11, ctrl, Shortcut::none},
      {GDK_KEY_plus, ctrl, Shortcut::none},  // no zoom keys
      {GDK_KEY_minus, ctrl, Shortcut::none},
      {GDK_KEY_0, ctrl, Shortcut::none},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcut_for(c.key, c.state), c.shortcut) << c.key << " " << c.state;
}

}  // namespace
}  // namespace celdor::platform
