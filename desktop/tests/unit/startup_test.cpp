/*
 * Checks what the program starts with: the document named on the command line, the state that
 * hands its path over, and the context with its window settings and built-in pages.
 * startup_document looks at the first argument alone and keeps it only if it leads to a regular
 * file. AppState gives a path to one taker and is empty from then on. app_context can fail, so the
 * tests assert its result before they read the configuration or open pages by their exact path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/app_state.hpp"
#include "lib/startup/app_context.hpp"
#include "lib/startup/startup_document.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

namespace fs = std::filesystem;

// Builds the arguments as main receives them: {"prog", "x"} gives a count of 2 and three pointers,
// the last one null. The strings are taken by value because argv needs writable characters, and
// the vector is not changed once pointers into it exist, so they stay valid during the call.
std::optional<std::string> document_of(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return startup_document(static_cast<int>(args.size()), argv.data());
}

TEST(StartupDocument, KeepsTheFirstArgumentAsTypedWhenItIsARegularFile) {
  const test::TempDir dir;
  fs::create_directories(dir.file("folder"));
  std::ofstream(dir.file("doc.md")) << "# doc";
  fs::create_symlink(dir.file("doc.md"), dir.file("link.md"));
  fs::create_symlink(dir.file("folder"), dir.file("folder-link"));
  const std::string& d = dir.path();

  EXPECT_EQ(document_of({"prog"}), std::nullopt);
  EXPECT_EQ(document_of({"prog", d + "/doc.md"}), d + "/doc.md");
  EXPECT_EQ(document_of({"prog", d + "/link.md"}), d + "/link.md");    // the link's path, not its target
  EXPECT_EQ(document_of({"prog", d + "/./doc.md"}), d + "/./doc.md");  // not normalised
  EXPECT_EQ(document_of({"prog", d + "/folder"}), std::nullopt);
  EXPECT_EQ(document_of({"prog", d + "/folder-link"}), std::nullopt);
  EXPECT_EQ(document_of({"prog", d + "/missing.md"}), std::nullopt);
  // This path exists and can be read, but it is a device and not a regular file.
  EXPECT_EQ(document_of({"prog", "/dev/null"}), std::nullopt);
  EXPECT_EQ(document_of({"prog", ""}), std::nullopt);
  EXPECT_EQ(document_of({"prog", d + "/missing.md", d + "/doc.md"}), std::nullopt);  // only the first counts
  EXPECT_EQ(document_of({"prog", d + "/doc.md", d + "/missing.md"}), d + "/doc.md");

  const auto previous = fs::current_path();
  fs::current_path(dir.path());
  // The working folder is changed so that a bare name finds the file; it is restored right after,
  // since the whole process shares it.
  EXPECT_EQ(document_of({"prog", "doc.md"}), "doc.md");  // stays relative
  fs::current_path(previous);

  // A name that is not UTF-8 is ignored, even when the file exists.
  const std::string latin1 = d + "/caf\xE9.md";
  // File names on Linux are plain bytes, so this file can be created, and the refusal below comes
  // from its name alone.
  std::ofstream(latin1) << "x";
  EXPECT_EQ(document_of({"prog", latin1}), std::nullopt);
}

TEST(AppState, OnlyTheFirstTakerReceivesThePath) {
  AppState state(std::string("/tmp/doc.md"));
  // Eight threads add to this counter at once, so it has to be atomic.
  std::atomic<int> received{0};
  std::vector<std::thread> takers;
  takers.reserve(8);
  // has_value() adds 1 for a taker that got the path and 0 for the others. If two threads could
  // read the path before either cleared it, the sum would be 2.
  for (int i = 0; i < 8; ++i) takers.emplace_back([&] { received += state.take_startup_path().has_value(); });
  // Joining makes the count final before it is checked, and destroying a thread that was not
  // joined would end the program.
  for (auto& t : takers) t.join();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(state.take_startup_path(), std::nullopt);
}

TEST(AppContext, CarriesTheProductIdentityWindowAndIcon) {
  auto context = app_context();
  ASSERT_TRUE(context.has_value()) << context.error();
  const auto& config = context->config;
  EXPECT_EQ(config.identity.product_name, "Kelvanto Celdor");
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_TRUE(config.identity.identifier.ends_with(".celdor"));
  EXPECT_EQ(config.package.name, "kelvanto-celdor");
  EXPECT_EQ(config.package.description, "Kelvanto Celdor - Desktop");
  // This has to stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& window = config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Kelvanto Celdor");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(1280, 800));
  EXPECT_EQ(window.min_width, 800);
  EXPECT_EQ(window.min_height, 600);
  // Setting either maximum, width or height, is enough to fail.
  EXPECT_FALSE(window.max_width || window.max_height);
  EXPECT_TRUE(window.webview.javascript);
  EXPECT_FALSE(window.webview.devtools);
  EXPECT_FALSE(window.webview.zoom_hotkeys);
  EXPECT_TRUE(config.security.global_interface);
  ASSERT_TRUE(context->default_icon.has_value());
  EXPECT_EQ(context->default_icon->rgba.size(), 4096u);
}

TEST(AppContext, ServesTheStartPageTheConnectionPageWithItsScriptAndStyleAndNothingElse) {
  auto context = app_context();
  ASSERT_TRUE(context.has_value());
  auto page = context->assets.open("/index.html");
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_TRUE(page->bytes.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page->bytes.find("<title>Kelvanto Celdor</title>"), std::string::npos);
  EXPECT_NE(page->bytes.find("location.replace"), std::string::npos);
  // The marker must be gone from the page, or the page would carry it where an address belongs.
  EXPECT_EQ(page->bytes.find("@DEFAULT_SERVER_URL@"), std::string::npos);
  auto connection = context->assets.open("/connection.html");
  ASSERT_TRUE(connection.has_value()) << connection.error();
  EXPECT_EQ(connection->mime_type, "text/html");
  EXPECT_NE(connection->bytes.find("<script src=\"connection.js\"></script>"), std::string::npos);
  auto script = context->assets.open("/connection.js");
  ASSERT_TRUE(script.has_value()) << script.error();
  EXPECT_EQ(script->mime_type, "text/javascript");
  EXPECT_NE(script->bytes.find("Réessayer"), std::string::npos);
  auto style = context->assets.open("/connection.css");
  ASSERT_TRUE(style.has_value()) << style.error();
  EXPECT_EQ(style->mime_type, "text/css");
  // The failure page is named by the same path that opened the connection page above.
  EXPECT_EQ(context->failure_page, "/connection.html");
  // Paths are matched character for character. There is no default page for "/", no case folding,
  // no removal of a query or an extra slash, and no decoding: %69 is "i", so "/%69ndex.html" would
  // be found if it were decoded.
  for (const char* path :
       {"index.html", "/index.html/", "//index.html", "/INDEX.HTML", "/", "", "/../index.html", "/%69ndex.html",
        "/index.html?x=1", "/web/index.html", "/web/connection.html", "/connection.JS"}) {
    EXPECT_FALSE(context->assets.open(path).has_value()) << path;
  }
}

}  // namespace
}  // namespace celdor
