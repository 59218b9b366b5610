#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

// The start page, if it ever ran with a grant where it must not, would send the window here.
constexpr const char* kLanding = "/landing-after-start-page";

class BridgeSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_page("/remote.html", "<!DOCTYPE html><title>remote</title>");
    server_.add_page("/frames-start-page.html",
                     "<!DOCTYPE html><iframe src='celdor://localhost/index.html'></iframe>");
    server_.add_page("/navigates-away.html",
                     "<!DOCTYPE html><script>location.href = 'celdor://localhost/index.html';</script>");
    server_.add_page("/child.html", R"(<!DOCTYPE html><script>
      celdor.invoke("get_server_url").then(v => parent.postMessage({ok: true, v}, "*"),
                                            e => parent.postMessage({ok: false, v: e}, "*"));
    </script>)");
  }

  std::unique_ptr<platform::Application> start(const std::string& first_page) {
    auto app = build_app(test_context({{"/test.html", "<!DOCTYPE html><title>local</title>"}, {"/frame-host.html", frame_host()}},
                                      first_page),
                         std::nullopt, admitted_);
    return app;
  }

  std::string frame_host() const {
    return "<!DOCTYPE html><script>window.child = new Promise(resolve => addEventListener('message', e => "
           "resolve(e.data)));</script><iframe src='" + server_.url("/child.html") + "'></iframe>";
  }

  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  LoopbackServer server_;
  ScopedEnv url_{"KELVANTO_SERVER_URL", server_.url(kLanding)};
  std::shared_ptr<int> admitted_ = std::make_shared<int>(0);
};

TEST_F(BridgeSecurity, ARemotePageIsRefusedEveryCommand) {
  auto app = start(server_.url("/remote.html"));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/remote.html")));
  for (const char* command : {"open_from_arg", "get_server_url", "read_text_file", "write_text_file", "list_dir",
                              "dir_exists", "associate_files", "pick_directory", "pick_open_path", "pick_save_path",
                              "opener:open_url", "dialog:open", "window:title", "app:version"}) {
    const auto result = invoke(main_view(*app), "'" + std::string(command) + "'", "{path: '/tmp', ext: '', content: ''}");
    EXPECT_FALSE(result.ok) << command;
    EXPECT_EQ(result.value, nlohmann::json("Command " + std::string(command) + " not allowed by ACL").dump());
  }
  // Nothing the page's script can redefine changes who it is.
  const auto forged = run_script(main_view(*app), R"(
    for (const name of ["URL", "documentURI", "baseURI"])
      Object.defineProperty(Document.prototype, name, {get: () => "celdor://localhost/index.html"});
    history.replaceState(null, "", "/index.html");
    try { await celdor.invoke("get_server_url"); return "admitted"; } catch (e) { return e; })");
  EXPECT_EQ(forged.value, "\"Command get_server_url not allowed by ACL\"");
  EXPECT_EQ(*admitted_, 0);
}

TEST_F(BridgeSecurity, ARemoteFrameInsideALocalPageIsRefused) {
  auto app = start("frame-host.html");
  ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/frame-host.html"));
  const auto child = run_script(main_view(*app), "return await window.child;");
  EXPECT_EQ(child.value, R"({"ok":false,"v":"Command get_server_url not allowed by ACL"})");
  EXPECT_EQ(*admitted_, 0);
  EXPECT_TRUE(invoke(main_view(*app), "'get_server_url'").ok);  // the local page itself is admitted
  EXPECT_EQ(*admitted_, 1);
}

TEST_F(BridgeSecurity, CallsPostedJustBeforeANavigationKeepTheirSender) {
  // The remote page keeps calling until it is gone.
  server_.add_page("/keeps-calling.html", R"(<!DOCTYPE html><script>
    setInterval(() => { for (let i = 0; i < 50; i++) celdor.invoke("get_server_url").catch(() => {}); }, 0);
  </script>)");
  auto app = start(server_.url("/keeps-calling.html"));
  int refused = 0, refused_while_view_named_local_page = 0;
  app->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
    if (admitted) {
      ADD_FAILURE() << "admitted a call from " << caller.url;
      return;
    }
    ++refused;
    EXPECT_EQ(caller.url, server_.url("/keeps-calling.html"));
    const char* uri = webkit_web_view_get_uri(main_view(*app));
    refused_while_view_named_local_page += uri && std::string(uri).starts_with("celdor:");
  });
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(run_until([&] { return refused > 0; }));
    // A load started from native code while the page's calls are on their way: they are handled
    // while the view already names the local page.
    webkit_web_view_load_uri(main_view(*app), "celdor://localhost/test.html");
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
    run_for(200ms);
    EXPECT_EQ(*admitted_, 0) << "round " << round;
    refused = 0;
    webkit_web_view_load_uri(main_view(*app), server_.url("/keeps-calling.html").c_str());
  }
  EXPECT_GT(refused_while_view_named_local_page, 0);  // the race did happen
  // The counter does count admitted calls.
  ASSERT_TRUE(wait_for_page(*app, server_.url("/keeps-calling.html")));
  app->set_call_observer(nullptr);
  webkit_web_view_load_uri(main_view(*app), "celdor://localhost/test.html");
  ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
  EXPECT_TRUE(invoke(main_view(*app), "'get_server_url'").ok);
  EXPECT_EQ(*admitted_, 1);
}

TEST_F(BridgeSecurity, ARemotePageCannotNavigateToOrFrameTheProgramsPages) {
  for (const char* page : {"/navigates-away.html", "/frames-start-page.html"}) {
    auto app = start(server_.url(page));
    ASSERT_TRUE(wait_for_page(*app, server_.url(page))) << page;
    run_for(1500ms);
    EXPECT_EQ(webkit_web_view_get_uri(main_view(*app)), server_.url(page)) << page;
    EXPECT_EQ(*admitted_, 0) << page;
    EXPECT_FALSE(server_.received(kLanding)) << page;
  }
}

}  // namespace
}  // namespace celdor::test
