#include "main_loop_stalls.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

#include "lib/app_state.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/startup/services.hpp"
#include "platform/assembly/builder.hpp"
#include "platform/core/fill_text.hpp"
#include "platform/downloads/download_target.hpp"
#include "platform/downloads/downloads.hpp"
#include "support/choosers.hpp"
#include "support/harness.hpp"

namespace celdor::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kStallRuns = 5;
constexpr std::size_t kDownloadBytes = std::size_t{64} << 20;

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
  // A failed or timed-out script is recorded as -1, not left out.
  return result.ok ? watch.longest_ms() : -1;
}

// The longest stall from the moment the engine says a download has finished, before any handler of
// the program runs, until the window says it is saved at `target`.
double download_stall_ms(platform::Application& app, const std::string& target) {
  WebKitWebView* view = test::main_view(app);
  test::click_page(view);
  GtkFileChooser* chooser = test::wait_for_chooser();
  if (!chooser || !test::select(chooser, target)) return -1;
  StallWatch watch;
  const guint finished = g_signal_lookup("finished", WEBKIT_TYPE_DOWNLOAD);
  const gulong hook = g_signal_add_emission_hook(
      finished, 0,
      [](GSignalInvocationHint*, guint, const GValue*, gpointer watch) {
        static_cast<StallWatch*>(watch)->restart();
        return gboolean(TRUE);
      },
      &watch, nullptr);
  test::respond(chooser, GTK_RESPONSE_ACCEPT);
  const std::string saved = platform::fill_text(platform::kDownloadSaved, {target});
  const bool done = test::run_until([&] { return app.window("main")->notice().text() == saved; }, 2min);
  g_signal_remove_emission_hook(finished, hook);
  return done ? watch.longest_ms() : -1;
}

// The same download's commit where it was once done, on the main thread: the stall is the flush.
double commit_on_main_stall_ms(const std::string& target) {
  auto prepared = platform::DownloadTarget::prepare(target);
  if (!prepared) return -1;
  test::write_file(prepared->incoming(), std::string(kDownloadBytes, 'd'));
  StallWatch watch;
  test::run_for(20ms);
  const bool committed = prepared->commit().has_value();  // between two turns, as the engine's signal ran it
  test::run_for(20ms);
  return committed ? watch.longest_ms() : -1;
}

// A finished 64 MiB download, through the window as the user saves it, against its commit on the
// main thread; on the home folder's disk, where flushes cost what they cost to documents.
Row download_row() {
  Row row{
      "longest main-loop stall as a finished 64 MiB download is put in place (baseline: its commit on the main "
      "thread)",
      "ms",
      {},
      {},
      "≤ 16 ms",
      1};
  const std::string folder = std::string(g_get_home_dir()) + "/.cache/celdor-bench-download";
  std::filesystem::create_directories(folder);
  test::TempDir data_dir;
  test::ScopedEnv data("XDG_DATA_HOME", data_dir.file("data"));
  test::LoopbackServer server;
  server.add_file("/big.bin", std::string(kDownloadBytes, 'd'), "application/octet-stream", "gros.bin");
  server.add_page("/page", R"(<!DOCTYPE html><title>download</title><body style="height: 100vh"><script>
    addEventListener("click", () => { location.href = "/big.bin"; });
  </script>)");
  auto app = test::build_app(test::test_context({}, server.url("/page")));
  if (!test::wait_for_page(*app, server.url("/page"))) std::cerr << "celdor-bench: the download page did not load\n";
  for (int i = 0; i < kStallRuns; ++i) {
    // A name of its own each time: each notice differs from the one before.
    const std::string base = folder + "/commit-" + std::to_string(i) + ".bin";
    const std::string ours = folder + "/gros-" + std::to_string(i) + ".bin";
    row.baseline.push_back(commit_on_main_stall_ms(base));
    row.ours.push_back(download_stall_ms(*app, ours));
    std::filesystem::remove(base);
    std::filesystem::remove(ours);
  }
  app.reset();
  std::filesystem::remove_all(folder);
  return row;
}

}  // namespace

// The clock starts here, so a stall before the first tick counts too. The timer holds a bare
// pointer to this object, which is why the destructor must remove it.
StallWatch::StallWatch() : last_(std::chrono::steady_clock::now()) {
  timer_ = g_timeout_add_full(G_PRIORITY_HIGH, 1, &StallWatch::on_tick, this, nullptr);
}

StallWatch::~StallWatch() { g_source_remove(timer_); }

void StallWatch::restart() {
  last_ = std::chrono::steady_clock::now();
  longest_ms_ = 0;
}

// Ticks at 0, 1 and 41 ms leave 40 as the longest gap. The timer's own interval is included, so an
// idle loop reads about 1 ms, not 0.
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
  rows.push_back(download_row());
}

}  // namespace celdor::bench
