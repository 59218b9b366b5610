// Files dragged onto the window from another program (a real XDND drag from a connection of the
// test's own), as a listening page hears them.
#include <gtest/gtest.h>

#include "support/harness.hpp"
#include "support/x11_desktop.hpp"

namespace celdor::test {
namespace {

using nlohmann::json;

// Performs a drag from an X11 client of the test's own onto the main window and compares what the
// page recorded with the expected events. The page pushes each event it is given into `drops`;
// `heard` alternates between pumping the drag source and reading that array back with a script.
// Setup has to finish first, because it waits for the page's listener to be registered, finds the
// X11 window to aim at and writes the dragged files.
constexpr const char* kListeningPage = R"(<!DOCTYPE html><title>drops</title><script>
  window.drops = [];
  window.listening = celdor.window.onDragDropEvent((event) => drops.push(event));
</script>)";

class DragAndDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = build_app(test_context({{"/drops.html", kListeningPage}}, "drops.html"));
    ASSERT_TRUE(wait_for_page(*app_, "celdor://localhost/drops.html"));
    ASSERT_TRUE(run_script(view(), "await listening; return true;").ok);
    target_ = x11_window_of(app_->window("main")->gtk_window());
    files_.write("notes.md", "a");
    files_.write("with space é.md", "b");
  }
  WebKitWebView* view() { return main_view(*app_); }

  // Percent-encodes the name, so the file with a space and an accent tests that the paths in the
  // events come back decoded.
  std::string uri(const std::string& name) const {
    return platform::GCharPtr(g_filename_to_uri(files_.file(name).c_str(), nullptr, nullptr)).get();
  }

  // The events the page has heard, once there are `count` of them.
  json heard(std::size_t count, XdndSource& source) {
    json drops;
    // The source is pumped on every turn so the drag can advance while the test waits. If the wait
    // gives up, the last list read is still returned and the caller's comparison shows it.
    run_until([&] {
      source.pump();
      drops = json::parse(run_script(view(), "return drops;").value);
      return drops.size() >= count;
    });
    return drops;
  }

  TempDir home_;
  ScopedEnv data_{"XDG_DATA_HOME", home_.file("data")};
  TempDir files_;
  std::unique_ptr<platform::Application> app_;
  unsigned long target_ = 0;
};

TEST_F(DragAndDrop, AListeningPageHearsFilesComeMoveAndDropWithTheirPaths) {
  // The third entry is a web address, and `paths` leaves it out: only the two files may be
  // reported.
  XdndSource source(uri("notes.md") + "\r\n" + uri("with space é.md") + "\r\nhttps://example.org/not-a-file\r\n");
  const json paths = {files_.file("notes.md"), files_.file("with space é.md")};
  source.enter(target_);
  source.move(target_, 100, 50);
  // XDND's enter message carries no coordinates, so the expected enter event has the position of
  // the first move, (100, 50).
  EXPECT_EQ(heard(1, source),
            json::array({{{"type", "enter"}, {"paths", paths}, {"position", {{"x", 100}, {"y", 50}}}}}));
  EXPECT_TRUE(source.accepted());
  source.move(target_, 120, 60);
  source.drop(target_);
  EXPECT_EQ(heard(3, source),
            json::array({{{"type", "enter"}, {"paths", paths}, {"position", {{"x", 100}, {"y", 50}}}},
                         {{"type", "over"}, {"position", {{"x", 120}, {"y", 60}}}},
                         {{"type", "drop"}, {"paths", paths}, {"position", {{"x", 120}, {"y", 60}}}}}));
  EXPECT_TRUE(run_until([&] {
    source.pump();
    return source.finished();
  }));
  // The drop was the page's to handle: the web view did not go to the file.
  run_for(300ms);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view())), "celdor://localhost/drops.html");
  // Three events are already there, so this returns at once, and a late fourth would make the size
  // 4.
  EXPECT_EQ(heard(3, source).size(), 3u);
}

TEST_F(DragAndDrop, ADragThatLeavesIsHeardLeavingAndDropsNothing) {
  XdndSource source(uri("notes.md") + "\r\n");
  source.enter(target_);
  source.move(target_, 10, 20);
  ASSERT_EQ(heard(1, source).size(), 1u);
  source.leave(target_);
  EXPECT_EQ(
      heard(2, source),
      json::array({{{"type", "enter"}, {"paths", {files_.file("notes.md")}}, {"position", {{"x", 10}, {"y", 20}}}},
                   {{"type", "leave"}}}));
  run_for(300ms);
  EXPECT_EQ(heard(2, source).size(), 2u);
}

}  // namespace
}  // namespace celdor::test
