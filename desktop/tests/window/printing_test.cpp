#include <gtest/gtest.h>

#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::test {
namespace {

// Prints when the user clicks, and (?now) at once; tells its server after each try.
constexpr const char* kPage = R"(<!DOCTYPE html><title>print</title><body style="height: 100vh"><script>
  const printing = () => { print(); fetch("/printed"); };
  if (location.search === "?now") for (let i = 0; i < 3; i++) printing();
  addEventListener("click", printing);
</script>)";

class Printing : public ::testing::Test {
 protected:
  void open(const std::string& query) {
    server_.add_page("/page", kPage);
    app_ = build_app(test_context({}, server_.url("/page" + query)));
    ASSERT_TRUE(wait_for_page(*app_, server_.url("/page")));
  }

  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  LoopbackServer server_;
  std::unique_ptr<platform::Application> app_;
};

TEST_F(Printing, APageCannotOpenThePrintDialogByItself) {
  open("?now");
  ASSERT_TRUE(run_until([&] { return server_.received("/printed"); }));
  run_for(1s);
  EXPECT_TRUE(shown_windows(is_print_dialog).empty());
}

TEST_F(Printing, TheUsersClickOpensItOnce) {
  open("");
  PrintDialogCanceller dialogs;
  click_page(main_view(*app_));
  ASSERT_TRUE(run_until([&] { return dialogs.cancelled() > 0 && server_.received("/printed"); }));
  // The click is spent: the page's next print() without one shows nothing.
  EXPECT_TRUE(run_script(main_view(*app_), "print(); return true;").ok);
  run_for(500ms);
  EXPECT_EQ(dialogs.cancelled(), 1);
}

}  // namespace
}  // namespace celdor::test
