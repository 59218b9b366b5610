// A page that takes long to load shows a progress bar along the top of the window until it ends.
#include <gtest/gtest.h>

#include "platform/window/window.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

TEST(LoadProgress, ASlowPageShowsTheBarUntilItsLoadEnds) {
  TempDir data_dir;
  ScopedEnv data("XDG_DATA_HOME", data_dir.file("data"));
  LoopbackServer server;
  server.add_unfinished_page("/slow", "<!DOCTYPE html><title>slow</title><p>the first rows");
  server.add_page("/quick", "<!DOCTYPE html><title>quick</title>");
  auto app = build_app(test_context({}, server.url("/quick")));
  ASSERT_TRUE(wait_for_page(*app, server.url("/quick")));
  const auto& progress = app->window("main")->load_progress();
  EXPECT_FALSE(progress.is_shown());

  webkit_web_view_load_uri(main_view(*app), server.url("/slow").c_str());
  run_for(200ms);
  EXPECT_FALSE(progress.is_shown());  // not for a load that may yet be quick
  EXPECT_TRUE(run_until([&] { return progress.is_shown(); }, 3s));
  server.drop_connections();
  EXPECT_TRUE(run_until([&] { return !progress.is_shown(); }));
}

}  // namespace
}  // namespace celdor::test
