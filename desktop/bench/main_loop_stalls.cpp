#include "main_loop_stalls.hpp"

#include <nlohmann/json.hpp>

#include "lib/app_state.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/startup/services.hpp"
#include "platform/assembly/builder.hpp"
#include "support/harness.hpp"

namespace celdor::bench {
namespace {

constexpr int kStallRuns = 5;

// The program's application, with its file commands on the window's lane or, for the baseline,
// every command where it arrives: on the main thread.
std::unique_ptr<platform::Application> application(bool lanes) {
  platform::Builder builder;
  add_services(builder);
  builder.manage(std::make_shared<AppState>(std::nullopt));
  builder.dispatcher([](const platform::ServiceHost& host, platform::Invoke& call) { return dispatch(&host, call); },
                     lanes ? commands_run_in_order() : std::vector<std::string>{});
  auto app = std::move(builder).build(
      test::test_context({{"/bench.html", "<!DOCTYPE html><title>bench</title>"}}, "bench.html"));
  if (!app) return nullptr;
  test::wait_for_page(**app, "celdor://localhost/bench.html");
  return std::move(*app);
}

// The longest stall while `script` runs in the page.
double longest_stall_ms(WebKitWebView* view, const std::string& script) {
  StallWatch watch;
  const auto result = test::run_script(view, script, std::chrono::minutes(2));
  return result.ok ? watch.longest_ms() : -1;
}

}  // namespace

StallWatch::StallWatch() : last_(std::chrono::steady_clock::now()) {
  timer_ = g_timeout_add_full(G_PRIORITY_HIGH, 1, &StallWatch::on_tick, this, nullptr);
}

StallWatch::~StallWatch() { g_source_remove(timer_); }

gboolean StallWatch::on_tick(gpointer data) {
  auto* self = static_cast<StallWatch*>(data);
  const auto now = std::chrono::steady_clock::now();
  const double gap = std::chrono::duration<double, std::milli>(now - self->last_).count();
  if (gap > self->longest_ms_) self->longest_ms_ = gap;
  self->last_ = now;
  return G_SOURCE_CONTINUE;
}

void measure_stalls(std::vector<Row>& rows) {
  test::TempDir dir;
  test::ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
  const std::string path = nlohmann::json(dir.file("stall.md")).dump();
  const std::string make =
      "window.doc = '| Ligne | Donn\\u00e9es \\u00e9t\\u00e9 | Prix \\u20ac |\\n'.repeat(1 << 21).slice(0, 64 << 20); "
      "return doc.length;";
  const std::string save =
      "await celdor.invoke('write_text_file', {path: " + path + ", content: window.doc}); return true;";
  const std::string read =
      "window.back = await celdor.invoke('read_text_file', {path: " + path + "}); return back.length;";
  Row write_row{"longest main-loop stall during a 64 MiB write_text_file (baseline: every command on the main thread)",
                "ms",
                {},
                {},
                "≤ 16 ms",
                1};
  Row read_row{"longest main-loop stall during a 64 MiB read_text_file (baseline: every command on the main thread)",
               "ms",
               {},
               {},
               "≤ 16 ms",
               1};
  auto on_main = application(false);
  auto in_lane = application(true);
  for (auto* app : {on_main.get(), in_lane.get()})
    if (app) test::run_script(test::main_view(*app), make);
  for (int i = 0; i < kStallRuns; ++i) {
    for (const bool lanes : {false, true}) {
      auto* app = lanes ? in_lane.get() : on_main.get();
      if (!app) continue;
      WebKitWebView* view = test::main_view(*app);
      (lanes ? write_row.ours : write_row.baseline).push_back(longest_stall_ms(view, save));
      (lanes ? read_row.ours : read_row.baseline).push_back(longest_stall_ms(view, read));
    }
  }
  rows.push_back(write_row);
  rows.push_back(read_row);
}

}  // namespace celdor::bench
