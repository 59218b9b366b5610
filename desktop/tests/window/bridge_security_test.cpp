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
  auto app = start(server_.url("/remote.html"));
  ASSERT_TRUE(wait_for_page(*app, server_.url("/remote.html")));
  int refused = 0, refused_while_view_named_local_page = 0;
  app->set_call_observer([&](std::string_view, const platform::Caller& caller, bool admitted) {
    if (admitted) return;
    ++refused;
    EXPECT_EQ(caller.url, server_.url("/remote.html"));
    const char* uri = webkit_web_view_get_uri(main_view(*app));
    refused_while_view_named_local_page += uri && std::string(uri).starts_with("celdor:");
  });
  for (int round = 0; round < 3; ++round) {
    // A burst of calls, then a load of a local page started from native code in the same turn:
    // the calls are handled while the view already names the local page.
    webkit_web_view_evaluate_javascript(
        main_view(*app), "for (let i = 0; i < 400; i++) celdor.invoke('get_server_url').catch(() => {});", -1,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    run_for(std::chrono::milliseconds(2 * round));
    webkit_web_view_load_uri(main_view(*app), "celdor://localhost/test.html");
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
    run_for(300ms);
    EXPECT_EQ(*admitted_, 0) << "round " << round;
    webkit_web_view_load_uri(main_view(*app), server_.url("/remote.html").c_str());
    ASSERT_TRUE(wait_for_page(*app, server_.url("/remote.html")));
  }
  EXPECT_EQ(refused, 3 * 400);
  EXPECT_GT(refused_while_view_named_local_page, 0);  // the race did happen
  // The counter does count admitted calls.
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
