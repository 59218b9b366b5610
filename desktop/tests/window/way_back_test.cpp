// A way back to the editor: a page that is not the editor gets a bar that takes the window back.
#include <gtest/gtest.h>

#include "platform/window/window.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// The user answers the server's request for a name and a password with "Annuler", as in the
// engine's own dialog: the load goes on without them, to the server's answer for who has none.
gboolean cancel_login(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

TEST(WayBack, APageAwayFromTheEditorOffersTheWayBackToIt) {
  LoopbackServer server;
  server.add_page("/editor", "<!DOCTYPE html><title>éditeur</title>");
  server.add_page("/elsewhere", "<!DOCTYPE html><title>ailleurs</title>");
  server.add_login_required("/private", "<!DOCTYPE html><title>401</title>Identification requise");
  struct Case {
    const char* name;
    std::string address;
    bool away;
  };
  const Case cases[] = {
      {"another site", server.second_port_url("/elsewhere"), true},
      {"the server's login, cancelled", server.url("/private"), true},
      {"another page of the editor's", server.url("/elsewhere"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv url("KELVANTO_SERVER_URL", server.url("/editor"));
    auto app = build_app(test_context({}, "index.html"));
    ASSERT_TRUE(wait_for_page(*app, server.url("/editor")));
    WebKitWebView* view = main_view(*app);
    g_signal_connect(view, "authenticate", G_CALLBACK(cancel_login), nullptr);
    const platform::WayBackBar* bar = app->window("main")->way_back_bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->is_shown());

    ASSERT_TRUE(run_script(view, "location = " + js(c.address) + "; return true;").ok);
    ASSERT_TRUE(wait_for_page(*app, c.address));
    if (!c.away) {
      run_for(300ms);
      EXPECT_FALSE(bar->is_shown());
      continue;
    }
    EXPECT_TRUE(run_until([&] { return bar->is_shown(); }));
    gtk_button_clicked(bar->button());
    EXPECT_TRUE(wait_for_page(*app, server.url("/editor")));
    EXPECT_FALSE(bar->is_shown());
  }
}

}  // namespace
}  // namespace celdor::test
