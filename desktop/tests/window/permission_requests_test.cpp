// What a page may read of the user's machine: the clipboard for the program's pages and the
// window's trusted server, after a click; nothing for any other page.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/browsing/desktop_notifications.hpp"
#include "support/harness.hpp"
#include "support/session_bus.hpp"

namespace celdor::test {
namespace {

// Reads the clipboard when clicked; says what came of it.
constexpr const char* kPage = R"(<!DOCTYPE html><title>clipboard</title><body style="height: 100vh"><script>
  window.read = null;
  addEventListener("click", () => navigator.clipboard.readText().then(
      (text) => read = "read: " + text, (error) => read = "refused: " + error.name));
</script>)";

// Asks to notify when clicked, and notifies when allowed.
constexpr const char* kNotifyingPage = R"(<!DOCTYPE html><title>notify</title><body style="height: 100vh"><script>
  window.asked = null;
  window.clicked = false;
  addEventListener("click", () => Notification.requestPermission().then((answer) => {
    asked = answer;
    if (answer === "granted") new Notification("Tableau enregistré", {body: "ventes.csv"}).onclick = () => clicked = true;
  }));
</script>)";

// The desktop's notification service, as far as a notifying program needs it.
constexpr const char* kNotificationsInterface = R"(<interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface>)";

class PermissionRequests : public ::testing::Test {
 protected:
  void SetUp() override { server_.add_page("/clipboard", kPage); }

  // Clicks the page shown by `app`, once the clipboard holds a text of another program's.
  std::string read_after_click(platform::Application& app) {
    // The length -1 lets GTK measure the string up to its null byte. The text is set before the
    // click because the page reads the clipboard in its click handler, and the accent shows that
    // UTF-8 survives the trip.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "copié ailleurs", -1);
    click_page(main_view(app));
    std::string read;
    // The script's value comes back as JSON: a bare null until the page's promise settles, then a
    // quoted string, so even a text of "null" would not be mistaken for no answer. If the wait
    // ends without one, the caller's comparison fails on "null".
    run_until([&] {
      read = run_script(main_view(app), "return read;").value;
      return read != "null";
    });
    return read;
  }

  TempDir data_dir_;
  // Built from data_dir_, so it must stay declared after it.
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
    // Declared before the application, so the variable is set while the application is built and
    // is still there when it is destroyed.
    ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/clipboard"));
    auto app = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
    EXPECT_EQ(read_after_click(*app), "\"read: copié ailleurs\"");
  }
  {
    // The page and address are those of the block before; only the way the address was chosen
    // differs, so the refusal cannot come from the page itself.
    auto app = build_app(test_context({}, server_.url("/clipboard")));  // a server no first page chose
    ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
    EXPECT_EQ(read_after_click(*app), "\"refused: NotAllowedError\"");
  }
}

// One Notify call, as the desktop's service received it.
struct Notified {
  // The last of these comes from the hints, not from an argument of its own, and stays empty when
  // the hint is missing.
  std::string app_name, app_icon, summary, body, desktop_entry;
  std::vector<std::string> actions;
};

TEST_F(PermissionRequests, NotificationsFromTheTrustedServerReachTheDesktopAndNoOthers) {
  server_.add_page("/notify", kNotifyingPage);
  PrivateSessionBus bus;
  // The engine waits for the service's answers on the main thread: it answers on its own.
  std::mutex mutex;
  // Filled on the service's thread and read on the test's, so it is touched under the mutex. Both
  // are declared before the service, whose handler refers to them, and so outlive it.
  std::vector<Notified> shown;
  // Hands out a copy, so that callers can look at it after the lock is released.
  const auto shown_now = [&] {
    std::lock_guard lock(mutex);
    return shown;
  };
  BusService notifications(
      bus.address(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsInterface,
      [&](const std::string& method, GVariant* parameters) -> GVariant* {
        if (method == "GetCapabilities") {
          const char* capabilities[] = {"body", "actions", nullptr};
          // The ^as format copies the strings, so the local array may go once the reply is built.
          return g_variant_new("(^as)", capabilities);
        }
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "test", "test", "1", "1.2");
        if (method == "Notify") {
          const char *app_name = nullptr, *app_icon = nullptr, *summary = nullptr, *body = nullptr;
          const char** actions = nullptr;
          GVariant* hints = nullptr;
          // The & strings point into the parameters and are not freed. The actions array is ours
          // to free but its strings are not, and the hints come with a reference to drop. The two
          // nulls skip the replaced id and the timeout.
          g_variant_get(parameters, "(&su&s&s&s^a&s@a{sv}i)", &app_name, nullptr, &app_icon, &summary, &body, &actions,
                        &hints, nullptr);
          Notified notified{app_name, app_icon, summary, body, "", {}};
          const char* entry = nullptr;
          // The entry points into the hints, so it is copied before they are released below.
          if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) notified.desktop_entry = entry;
          for (const char** action = actions; action && *action; ++action) notified.actions.emplace_back(*action);
          g_free(actions);
          g_variant_unref(hints);
          std::lock_guard lock(mutex);
          shown.push_back(std::move(notified));
          // The size after the push serves as the id: the first notification gets 1, the id the
          // click signal below names. It is read while the lock is still held.
          return g_variant_new("(u)", static_cast<guint32>(shown.size()));
        }
        return nullptr;
      },
      BusService::Answers::on_own_thread);
  const auto ask = [](platform::Application& app) {
    click_page(main_view(app));
    std::string asked;
    run_until([&] {
      asked = run_script(main_view(app), "return asked;").value;
      return asked != "null";
    });
    return asked;
  };
  {
    auto app = build_app(test_context({}, server_.url("/notify")));  // a server no first page chose
    ASSERT_TRUE(wait_for_page(*app, server_.url("/notify")));
    EXPECT_EQ(ask(*app), "\"denied\"");
  }
  {
    auto app = build_app(test_context({{"/notify.html", kNotifyingPage}}, "notify.html"));
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/notify.html"));
    EXPECT_EQ(ask(*app), "\"denied\"");  // the program speaks for itself, not through its pages
  }
  // No wait is needed here: the page creates a notification only after "granted", and both answers
  // were "denied".
  EXPECT_TRUE(shown_now().empty());
  {
    ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/notify"));
    auto app = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app, server_.url("/notify")));
    EXPECT_EQ(ask(*app), "\"granted\"");
    // The page records its answer before it creates the notification, and the call then crosses
    // the bus, so "granted" does not mean it has arrived. The assertion also keeps front() off an
    // empty list.
    ASSERT_TRUE(run_until([&] { return !shown_now().empty(); }));
    // Taken by value, since the list it comes from is a temporary.
    const Notified notified = shown_now().front();
    EXPECT_EQ(notified.summary, "Tableau enregistré");
    EXPECT_EQ(notified.body, "ventes.csv");
    // In the program's name, with its icon and launcher, and a French action.
    const auto& config = app->context().config;
    EXPECT_EQ(notified.app_name, config.identity.product_name);
    EXPECT_EQ(notified.app_icon, "kelvanto-celdor");
    EXPECT_EQ(notified.desktop_entry, "kelvanto-celdor");
    // Actions travel as a flat list of key and label in turn, so these two strings are one action.
    EXPECT_EQ(notified.actions, (std::vector<std::string>{"default", platform::kNotificationAction}));
    // A click on it reaches the page.
    notifications.emit("org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", 1u, "default"));
    EXPECT_TRUE(run_until([&] { return run_script(main_view(*app), "return clicked;").value == "true"; }));
  }
}

TEST_F(PermissionRequests, NoPageGetsTheUsersLocation) {
  // The same address that may read the clipboard in the first test, so the refusal is not for want
  // of trust.
  ScopedEnv url("KELVANTO_SERVER_URL", server_.url("/clipboard"));
  auto app = build_app(test_context({}, "index.html"));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/clipboard")));
  // Clicked first, so that a missing user gesture cannot explain the refusal.
  click_page(main_view(*app));
  // Either callback settles the promise, so the script returns an answer whichever way the request
  // goes.
  const auto located = run_script(main_view(*app), R"(
    return await new Promise((resolve) => navigator.geolocation.getCurrentPosition(
        () => resolve("located"), (error) => resolve("refused: " + error.code)));)");
  EXPECT_EQ(located.value, "\"refused: 1\"");  // PERMISSION_DENIED
}

}  // namespace
}  // namespace celdor::test
