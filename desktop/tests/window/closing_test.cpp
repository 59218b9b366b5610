#include <gtest/gtest.h>

#include "platform/window/close_guard.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// A page with unsaved work, which says so before it is left (?hang: and then stops answering).
constexpr const char* kUnsaved = R"(<!DOCTYPE html><title>unsaved</title><body style="height: 100vh"><script>
  addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = ""; });
</script>)";

// The same page, with a handler slower than the engine waits for before it gives up on a page.
constexpr const char* kSlowUnsaved = R"(<!DOCTYPE html><title>unsaved</title><body style="height: 100vh"><script>
  addEventListener("beforeunload", (event) => {
    for (const start = performance.now(); performance.now() - start < 300;) {}
    event.preventDefault();
    event.returnValue = "";
  });
</script>)";

class Closing : public ::testing::Test {
 protected:
  void open(const char* page) {
    server_.add_page("/page", page);
    app_ = build_app(test_context({}, server_.url("/page")));
    app_->set_on_last_window_closed([this] { closed_ = true; });
    ASSERT_TRUE(wait_for_page(*app_, server_.url("/page")));
  }
  void close() { gtk_window_close(app_->window("main")->gtk_window()); }
  GtkMessageDialog* question() {
    auto boxes = shown_message_boxes();
    return boxes.size() == 1 ? boxes.front() : nullptr;
  }

  void asks_first_and_staying_keeps_the_page();

  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  LoopbackServer server_;
  std::unique_ptr<platform::Application> app_;
  bool closed_ = false;
};

void Closing::asks_first_and_staying_keeps_the_page() {
  click_page(main_view(*app_));  // the engine asks only once the user has used the page
  close();
  ASSERT_TRUE(run_until([&] { return question() != nullptr; }, 5s));
  GtkMessageDialog* box = question();
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  EXPECT_STREQ(text, platform::kUnsavedChanges);
  g_free(text);
  const auto button_label = [&](int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
    return std::string(button ? gtk_button_get_label(GTK_BUTTON(button)) : "");
  };
  EXPECT_EQ(button_label(GTK_RESPONSE_CANCEL), platform::kStay);
  EXPECT_EQ(button_label(GTK_RESPONSE_ACCEPT), platform::kLeaveWithoutSaving);

  // Staying: well past the time a silent page is given, the window and its page are there.
  respond(box, GTK_RESPONSE_CANCEL);
  run_for(std::chrono::milliseconds(platform::CloseGuard::kAnswerWithinMs + 500));
  EXPECT_FALSE(closed_);
  EXPECT_EQ(webkit_web_view_get_uri(main_view(*app_)), server_.url("/page"));
  EXPECT_EQ(run_script(main_view(*app_), "return document.title;").value, "\"unsaved\"");

  // Leaving without saving closes it.
  close();
  ASSERT_TRUE(run_until([&] { return question() != nullptr; }, 5s));
  respond(question(), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(run_until([&] { return closed_; }, 5s));
}

TEST_F(Closing, UnsavedWorkAsksFirstAndStayingKeepsThePage) {
  open(kUnsaved);
  asks_first_and_staying_keeps_the_page();
}

// A handler that takes its time (a big document, a busy machine) is not taken for a yes.
TEST_F(Closing, ASlowPageIsAskedAsWell) {
  open(kSlowUnsaved);
  asks_first_and_staying_keeps_the_page();
}

TEST_F(Closing, APageWithNothingToSaveClosesAtOnce) {
  open("<!DOCTYPE html><title>saved</title>");
  click_page(main_view(*app_));
  close();
  ASSERT_TRUE(run_until([&] { return closed_; }, 2s));
  EXPECT_TRUE(shown_message_boxes().empty());
}

TEST_F(Closing, AHungPageDoesNotHoldTheWindow) {
  open(kUnsaved);
  click_page(main_view(*app_));
  webkit_web_view_evaluate_javascript(main_view(*app_), "setTimeout(() => { while (true) {} }, 0);", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  run_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  close();
  ASSERT_TRUE(run_until([&] { return closed_; }, 10s));
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(shown_message_boxes().empty());
  std::printf("a hung page's window closed after %.1f s\n", std::chrono::duration<double>(took).count());
}

}  // namespace
}  // namespace celdor::test
