// A page interface that fails as it is installed: the page has no window.celdor, and the web
// process says why, once, however many documents it loads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/harness.hpp"

namespace celdor::test {
namespace {

// Sends this process's error output, and that of the processes it starts, to `path` while it lives.
class ErrorOutputTo {
 public:
  explicit ErrorOutputTo(const std::string& path) : saved_(dup(STDERR_FILENO)) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~ErrorOutputTo() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  ErrorOutputTo(const ErrorOutputTo&) = delete;
  ErrorOutputTo& operator=(const ErrorOutputTo&) = delete;

 private:
  int saved_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(InterfaceFailure, IsSaidOnceWithItsMessage) {
  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home.file("data")};
  const std::string log = home.file("stderr.txt");
  {
    ErrorOutputTo error_output(log);
    auto context = test_context({{"/test.html", "<!DOCTYPE html><title>test</title>"}}, "test.html");
    context.script_bundles.emplace_back("throw new Error('bundle out of order');");
    auto app = build_app(std::move(context));
    ASSERT_TRUE(wait_for_page(*app, "celdor://localhost/test.html"));
    WebKitWebView* view = main_view(*app);
    EXPECT_EQ(run_script(view, "document.title = 'left'; return typeof window.celdor;").value, "\"undefined\"");
    // A second document, in the same process.
    webkit_web_view_reload(view);
    ASSERT_TRUE(run_until([&] { return webkit_web_view_get_title(view) == std::string("test"); }));
    EXPECT_EQ(run_script(view, "return typeof window.celdor;").value, "\"undefined\"");
  }
  const std::string said = read_file(log);
  EXPECT_EQ(count_of(said, "the page interface could not be installed: bundle out of order"), 1u) << said;
}

}  // namespace
}  // namespace celdor::test
