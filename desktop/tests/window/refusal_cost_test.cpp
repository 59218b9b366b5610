// What a call too big to take costs the program: the web process refuses it before anything
// crosses, so the UI process neither copies nor decodes it. Figures are printed, not judged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "platform/bridge/call_limits.hpp"
#include "support/local_page.hpp"

namespace celdor::test {
namespace {

// The highest resident memory of this (the UI) process while `script` runs in `view`, in KiB
// above what it was before.
struct Cost {
  ScriptResult result;
  long peak_kib = 0;
  double seconds = 0;
};
Cost run_measured(WebKitWebView* view, const std::string& script) {
  long peak = resident_kib();
  const long before = peak;
  const guint sampler = g_timeout_add(
      5,
      +[](gpointer data) -> gboolean {
        auto* peak = static_cast<long*>(data);
        *peak = std::max(*peak, resident_kib());
        return G_SOURCE_CONTINUE;
      },
      &peak);
  const auto start = std::chrono::steady_clock::now();
  Cost cost{run_script(view, script, 120s)};
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_source_remove(sampler);
  cost.peak_kib = std::max(peak, resident_kib()) - before;
  return cost;
}

class RefusalCost : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.add_page("/page", "<!DOCTYPE html><title>page</title>");
    app_ = build_app(test_context({}, server_.url("/page")));
    ASSERT_TRUE(wait_for_page(*app_, server_.url("/page")));
    app_->set_call_observer([this](std::string_view, const platform::Caller&, bool) { ++decided_; });
  }
  WebKitWebView* view() { return main_view(*app_); }

  TempDir data_dir_;
  ScopedEnv data_{"XDG_DATA_HOME", data_dir_.file("data")};
  LoopbackServer server_;
  std::unique_ptr<platform::Application> app_;
  int decided_ = 0;
};

TEST_F(RefusalCost, ATwoGibibyteCallIsRefusedInThePage) {
  const auto cost = run_measured(view(), R"(
    const huge = new Uint8Array(2 ** 31);
    try { await celdor.invoke("write_text_file", huge); return "sent"; } catch (e) { return String(e); })");
  EXPECT_EQ(cost.result.value, nlohmann::json(platform::body_too_large_message(std::size_t{1} << 31)).dump());
  EXPECT_EQ(decided_, 0);  // nothing reached the UI process
  EXPECT_LT(cost.peak_kib, 64 * 1024) << "KiB";
  std::printf("a refused 2 GiB call: %.2f s, UI process peak +%ld KiB\n", cost.seconds, cost.peak_kib);
}

// A long string goes beside its object, as UTF-8: the limit holds for the whole it makes with
// the object's JSON and the list of their sizes.
TEST_F(RefusalCost, ALongStringPastTheLimitIsRefusedInThePage) {
  const std::size_t length = platform::kMaxCallBodyBytes;
  const auto cost = run_measured(view(), "const content = 'a'.repeat(" + std::to_string(length) + R"();
    try { await celdor.invoke("write_text_file", {path: "x", content}); return "sent"; } catch (e) { return String(e); })");
  const std::size_t size = std::string(R"({"path":"x"})").size() + 1 +
                           std::string(R"([["content",)" + std::to_string(length) + "]]").size() + 1 + length;
  EXPECT_EQ(cost.result.value, nlohmann::json(platform::body_too_large_message(size)).dump());
  EXPECT_EQ(decided_, 0);
  EXPECT_LT(cost.peak_kib, 64 * 1024) << "KiB";
  std::printf("a refused call with a 256 MiB string: %.2f s, UI process peak +%ld KiB\n", cost.seconds, cost.peak_kib);
}

TEST_F(RefusalCost, CallsFromAnOverlongAddressAreRefusedInThePage) {
  // The address change alone, which the engine itself passes to the UI process.
  const auto change = run_measured(view(), R"(
    history.replaceState(null, "", "/" + "a".repeat(1900000) + "#" + "b".repeat(100));
    return true;)");
  const auto cost = run_measured(view(), R"(
    const outcomes = new Set();
    const calls = [];
    for (let i = 0; i < 2000; i++) calls.push(celdor.invoke("get_server_url").catch((e) => outcomes.add(String(e))));
    await Promise.all(calls);
    return [...outcomes];)");
  EXPECT_EQ(cost.result.value,
            nlohmann::json::array({platform::address_too_long_message(
                                      std::string("http://127.0.0.1:").size() +
                                      std::to_string(std::stoi(server_.url("").substr(17))).size() + 1 + 1900000)})
                .dump());
  EXPECT_EQ(decided_, 0);
  EXPECT_LT(cost.peak_kib, 64 * 1024) << "KiB";
  std::printf(
      "2,000 calls from a 1.9 MB address: %.2f s, UI process peak +%ld KiB (the address change "
      "alone: +%ld KiB)\n",
      cost.seconds, cost.peak_kib, change.peak_kib);
}

class LargeDocument : public LocalPageTest {};

TEST_F(LargeDocument, OfSixtyFourMebibytesStillGoesThrough) {
  TempDir docs;
  const std::string path = docs.file("large.md");
  const auto written = run_script(view(),
                                  R"(
    const content = "\u00e9t\u00e9 \"x\" \\abcd\n".repeat(64 * 1024 * 1024 / 16);  // 16 bytes of UTF-8
    await celdor.invoke("write_text_file", {path: )" +
                                      js(path) + R"(, content});
    return true;)",
                                  100s);
  EXPECT_EQ(written.value, "true");
  EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{64} << 20);
  EXPECT_EQ(read_file(path).substr(0, 32), "\xC3\xA9t\xC3\xA9 \"x\" \\abcd\n\xC3\xA9t\xC3\xA9 \"x\" \\abcd\n");
}

}  // namespace
}  // namespace celdor::test
