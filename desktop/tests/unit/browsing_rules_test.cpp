// The rules of what a page may do beyond itself, and of the window's keys.
#include <gtest/gtest.h>

#include "platform/browsing/external_links.hpp"
#include "platform/browsing/permission_requests.hpp"
#include "platform/browsing/popups.hpp"
#include "platform/browsing/top_navigation.hpp"
#include "platform/window/shortcuts.hpp"
#include "platform/window/way_back_bar.hpp"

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

// Clipboard reading needs both a local or server page and an active user. Notifications differ:
// the server's page gets them with no user activity, while the local page is refused even with it.
// The kind `other` is refused for both pages tried, although the user is active.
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
  // The kinds are cast to int so that a failure can print them; the three values together identify
  // the row.
  for (const auto& c : cases)
    EXPECT_EQ(permission_granted(c.permission, c.page, c.user_active), c.granted)
        << static_cast<int>(c.permission) << " " << static_cast<int>(c.page) << " " << c.user_active;
}

// Some facts suffice alone: a program load, a history move or reload, a program page as target or
// as current top, or no top at all. Otherwise the referer must share the top's origin, or the user
// must have clicked in the asking frame. That last way needs both `user_gesture` and a
// `gesture_document` of the referer's origin; either one without the other is refused.
TEST(BrowsingRules, ATopDocumentIsReplacedByItsOwnOriginTheProgramTheUserOrAFrameTheUserClicked) {
  const std::string editor = "http://127.0.0.1:8080/editor", frame = "http://127.0.0.1:9090/frame";
  // The rows below keep pointers to these two documents, so both must outlive `cases`. This one is
  // the frame on port 9090 with the editor as its ancestor; a click recorded in it backs a
  // navigation whose referer is on 9090, while a click in `in_editor` does not.
  const AskingDocument in_frame{frame, {editor}, 7};
  const AskingDocument in_editor{editor, {}, 8};
  struct Case {
    const char* name;
    // Fields that a row leaves out keep their defaults, so neighbouring rows can differ by a
    // single fact and show which one changes the answer.
    NavigationFacts facts;
    bool allowed;
  };
  // clang-format off
  const Case cases[] = {
      {"the page itself",                  {.target = "http://x.example/", .top = editor, .referer = editor}, true},
      {"a frame of its origin",            {.target = "http://x.example/", .top = editor,
                                            .referer = "http://127.0.0.1:8080/other"}, true},
      {"a frame of another origin",        {.target = "http://x.example/", .top = editor,
                                            .referer = "http://127.0.0.1:9090/"}, false},
      {"nobody known, no gesture",         {.target = "http://x.example/", .top = editor}, false},
      {"the same, with the engine's word for a gesture but none seen",
                                           {.target = "http://x.example/", .top = editor, .user_gesture = true}, false},
      {"a frame the user clicked",         {.target = "http://x.example/", .top = editor,
                                            .referer = "http://127.0.0.1:9090/", .user_gesture = true,
                                            .gesture_document = &in_frame}, true},
      {"a frame, the user clicked the editor", {.target = "http://x.example/", .top = editor,
                                            .referer = "http://127.0.0.1:9090/", .user_gesture = true,
                                            .gesture_document = &in_editor}, false},
      {"a frame, the user clicked it, no gesture behind the navigation",
                                           {.target = "http://x.example/", .top = editor,
                                            .referer = "http://127.0.0.1:9090/", .gesture_document = &in_frame}, false},
      {"the program",                      {.target = "http://x.example/", .top = editor, .program_load = true}, true},
      {"history or reload",                {.target = "http://x.example/", .top = editor, .history_or_reload = true}, true},
      {"the program's pages",              {.target = "celdor://localhost/connection.html", .top = editor}, true},
      {"from the program's page",          {.target = editor, .top = "celdor://localhost/index.html"}, true},
      {"nothing shown yet",                {.target = editor, .top = ""}, true},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(may_replace_top(c.facts), c.allowed) << c.name;
}

// The document's origin is compared with that of its ancestors. Without ancestors it is the page
// itself and passes, provided its own address has an origin.
TEST(BrowsingRules, ThePageItselfOrAFrameOfItsOrigin) {
  EXPECT_TRUE(is_of_page_origin({"http://127.0.0.1:8080/a", {}, 0}));
  // Only origins count: /a, /b and / on port 8080 are alike.
  EXPECT_TRUE(is_of_page_origin({"http://127.0.0.1:8080/a", {"http://127.0.0.1:8080/b", "http://127.0.0.1:8080/"}, 0}));
  EXPECT_TRUE(is_of_page_origin({"celdor://localhost/a.html", {"celdor://localhost/index.html"}, 0}));
  EXPECT_FALSE(is_of_page_origin({"http://127.0.0.1:8080/a", {"http://127.0.0.1:9090/"}, 0}));
  // The first ancestor matches and the second does not: one foreign ancestor is enough to refuse.
  EXPECT_FALSE(is_of_page_origin({"http://127.0.0.1:8080/a", {"http://127.0.0.1:8080/", "http://x.example/"}, 0}));
  EXPECT_FALSE(is_of_page_origin({"", {}, 0}));  // sandboxed
  // An ancestor with an empty address matches nothing, so the document below it is refused too.
  EXPECT_FALSE(is_of_page_origin({"http://127.0.0.1:8080/a", {""}, 0}));
}

// All six pairs are tried and the expected value is computed: only a gesture on a local or a
// server page gives true. A remote page is refused even with a gesture.
TEST(BrowsingRules, APageOpensAWindowOnlyForTheProgramOrItsServerAtTheUsersRequest) {
  for (const auto page : {PageKind::local, PageKind::server, PageKind::remote})
    for (const bool gesture : {false, true})
      EXPECT_EQ(may_open_popup(gesture, page), gesture && page != PageKind::remote)
          << static_cast<int>(page) << " " << gesture;
}

TEST(BrowsingRules, AwayFromTheEditorIsAnotherOriginOrTheServersFailedAnswer) {
  const auto editor = web_origin("http://127.0.0.1:8080/editor");
  struct Case {
    const char* address;
    // Zero by itself is no failure: the "#x" row has it and stays with the editor, while
    // about:blank is away because of its address.
    unsigned status;
    bool away;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/other", 200, false},
      {"http://127.0.0.1:8080/editor#x", 0, false},
      {"http://127.0.0.1:8080/private", 401, true},
      {"http://127.0.0.1:8080/gone", 404, true},
      {"http://127.0.0.1:8081/", 200, true},
      {"http://localhost:8080/", 200, true},
      {"https://example.org/", 200, true},
      {"about:blank", 0, true},
      {"celdor://localhost/connection.html", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_away_from_editor(c.address, c.status, editor), c.away) << c.address;
  EXPECT_FALSE(is_away_from_editor("https://example.org/", 200, std::nullopt));  // no editor to go back to
}

// Caps Lock and Num Lock are ignored, but Ctrl, Shift and Alt must match exactly: Ctrl+F finds,
// Ctrl+Shift+F does nothing. Letters match in both cases because Caps Lock turns the key value p
// into P.
TEST(BrowsingRules, TheWindowsKeys) {
  const auto ctrl = GDK_CONTROL_MASK;
  const struct {
    guint key;
    // Combining flags with | yields an integer in C++, hence the casts in the rows. GDK_MOD1_MASK
    // is normally Alt.
    GdkModifierType state;
    Shortcut shortcut;
  } cases[] = {
      {GDK_KEY_p, ctrl, Shortcut::print},
      {GDK_KEY_P, GdkModifierType(ctrl | GDK_LOCK_MASK), Shortcut::print},  // Caps Lock on
      {GDK_KEY_f, GdkModifierType(ctrl | GDK_MOD2_MASK), Shortcut::find},   // Num Lock on
      {GDK_KEY_F11, GdkModifierType(0), Shortcut::fullscreen},
      {GDK_KEY_Left, GDK_MOD1_MASK, Shortcut::back},
      {GDK_KEY_Right, GdkModifierType(GDK_MOD1_MASK | GDK_MOD2_MASK), Shortcut::forward},
      {GDK_KEY_Back, GdkModifierType(0), Shortcut::back},
      {GDK_KEY_F5, GdkModifierType(0), Shortcut::reload},
      {GDK_KEY_R, GdkModifierType(ctrl | GDK_LOCK_MASK), Shortcut::reload},
      {GDK_KEY_Left, GdkModifierType(0), Shortcut::none},
      {GDK_KEY_F5, ctrl, Shortcut::none},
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
