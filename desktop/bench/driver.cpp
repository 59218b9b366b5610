// celdor-bench: how much the shell costs over the bare engine, measured side by side in one run.
// Each figure is a median over interleaved runs (baseline, ours, baseline, ours...), with the
// lowest and highest run, and the ratio ours / baseline.
//
//   celdor-bench RESULTS.md        every figure, printed and written to RESULTS.md
//   celdor-bench --only pages      page calls and documents alone, printed only
//   celdor-bench --only calls      page calls alone, printed only
//   celdor-bench --only stalls     the main loop's longest stalls during big documents, printed only
//   celdor-bench --only startup    start-up and peak memory alone, printed only
//   celdor-bench --only offline    the start-up document shown by the connection page, printed only
//
// Page calls and documents are measured in each program as users run it (page_bench.cpp). They
// were once measured here, with the application and a bare web view built inside this process,
// and came out at about 805 calls a second for both sides while the two programs, each on its
// own, answer about 2,900 and 4,300 a second. The loop this process pumped (test::run_until)
// sleeps a millisecond whenever it finds nothing to do, so each round trip (about 0.25 ms) waited
// out that sleep as well: 1 / 1.25 ms is the 800 a second both sides hit, hiding the gap.
#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "lib/commands/list_dir.hpp"
#include "lib/files/whole_file_write.hpp"
#include "main_loop_stalls.hpp"
#include "offline_view.hpp"
#include "page_bench.hpp"
#include "processes.hpp"
#include "stats.hpp"
#include "support/harness.hpp"

namespace celdor::bench {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kStartRuns = 11;
constexpr int kListRuns = 5;
constexpr int kFlushRuns = 5;
constexpr int kListFiles = 100'000;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- start-up and memory: the two programs as users start them --------------------------------

struct Launch {
  double startup_ms = 0;
  double ui_peak_mib = 0;
  double web_peak_mib = 0;
};

Launch launch(const std::vector<std::string>& argv, const std::string& url, LoopbackServer& server,
              const std::string& path, const TempDir& home) {
  Launch result;
  const auto start = Clock::now();
  const pid_t pid = start_program(argv, url, home.path());
  if (pid == 0) return result;
  if (test::run_until([&] { return server.received(path); }, 60s)) result.startup_ms = ms_since(start);
  test::run_for(1500ms);  // let the page settle before reading the peaks
  result.ui_peak_mib = peak_rss_mib(pid);
  for (pid_t web : web_processes_of(pid)) result.web_peak_mib = std::max(result.web_peak_mib, peak_rss_mib(web));
  stop_program(pid);
  test::run_for(300ms);
  return result;
}

void measure_startup(std::vector<Row>& rows, const std::string& program, const std::string& baseline) {
  LoopbackServer server;
  TempDir home;
  Row startup{"start-up: exec until the server gets the editor's GET", "ms", {}, {}, "≤ 1.02×", 0};
  Row ui{"peak memory: UI process (VmHWM)", "MiB", {}, {}, "≤ 1.10×", 1};
  Row web{"peak memory: web process (VmHWM)", "MiB", {}, {}, "≤ 1.10×", 1};
  for (int i = 0; i < kStartRuns; ++i) {
    const std::string base_path = "/bare-" + std::to_string(i), our_path = "/ours-" + std::to_string(i);
    const Launch b = launch({baseline, server.url(base_path)}, server.url(base_path), server, base_path, home);
    const Launch o = launch({program}, server.url(our_path), server, our_path, home);
    startup.baseline.push_back(b.startup_ms), startup.ours.push_back(o.startup_ms);
    ui.baseline.push_back(b.ui_peak_mib), ui.ours.push_back(o.ui_peak_mib);
    web.baseline.push_back(b.web_peak_mib), web.ours.push_back(o.web_peak_mib);
  }
  rows.push_back(startup), rows.push_back(ui), rows.push_back(web);
}

// ---- list_dir against a plain readdir + stat + sort ----------------------------------------------

std::vector<std::string> plain_listing(const std::string& path, const std::string& ext) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (stat((path + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode) && name.ends_with(ext))
      names.push_back(name);
  }
  closedir(dir);
  std::stable_sort(names.begin(), names.end());
  return names;
}

void measure_listing(std::vector<Row>& rows) {
  TempDir dir;
  char name[32];
  for (int i = 0; i < kListFiles; ++i) {
    std::snprintf(name, sizeof name, "/f%06d.%s", i, i % 2 ? "md" : "txt");
    close(open((dir.path() + name).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  Row row{"list_dir of " + std::to_string(kListFiles) + " files, half matching", "ms", {}, {}, "≤ 1.2×", 1};
  for (int i = 0; i < kListRuns; ++i) {
    auto start = Clock::now();
    const auto plain = plain_listing(dir.path(), "md");
    row.baseline.push_back(ms_since(start));
    start = Clock::now();
    const auto ours = list_dir(dir.path(), "md");
    row.ours.push_back(ms_since(start));
    if (!ours || *ours != plain) std::cerr << "celdor-bench: list_dir and the plain listing disagree\n";
  }
  rows.push_back(row);
}

// ---- what the flushes of a save cost: the durable writer against the same save without them ----

// A new file beside the target renamed over it, as the writer does, but with nothing flushed.
bool unflushed_save(const std::string& target, const std::string& content) {
  const std::string temporary = target + ".unflushed";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  return close(fd) == 0 && written && rename(temporary.c_str(), target.c_str()) == 0;
}

std::string filesystem_of(const std::string& path) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return "?";
  switch (info.f_type) {
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs, where a flush costs nothing";
    default: return "another filesystem";
  }
}

void measure_flush(std::vector<Row>& rows) {
  // The home folder's disk, where documents live; /tmp may be memory.
  const std::string folder = std::string(g_get_home_dir()) + "/.cache/celdor-bench-flush";
  std::filesystem::create_directories(folder);
  for (const std::size_t mib : {1, 64}) {
    const std::string content(mib * 1024 * 1024, 'x');
    const std::string target = folder + "/doc.md";
    Row row{"save of " + std::to_string(mib) + " MiB with its flushes (baseline: the same save unflushed; " +
                filesystem_of(folder) + ")",
            "ms",
            {},
            {},
            "the cost of durability",
            1};
    for (int i = 0; i < kFlushRuns; ++i) {
      auto start = Clock::now();
      if (!unflushed_save(target, content)) std::cerr << "celdor-bench: the unflushed save failed\n";
      row.baseline.push_back(ms_since(start));
      start = Clock::now();
      if (!write_whole_file(target, content)) std::cerr << "celdor-bench: the durable save failed\n";
      row.ours.push_back(ms_since(start));
    }
    rows.push_back(row);
  }
  std::filesystem::remove_all(folder);
}

// ---- recovery: how soon the connection page shows, and how soon a killed page is loaded again ----

constexpr int kRecoveryRuns = 5;

// From the moment the start page leaves for a port where nothing listens until the connection page
// has loaded.
double connection_page_ms() {
  const unsigned port = LoopbackServer::closed_port();
  test::ScopedEnv url("KELVANTO_SERVER_URL", "http://127.0.0.1:" + std::to_string(port) + "/");
  auto app = test::build_app(test::test_context({}, "index.html"));
  WebKitWebView* view = test::main_view(*app);
  // The start page leaves when the engine is asked to go to the server's address.
  std::optional<Clock::time_point> left, shown;
  const gulong handler = g_signal_connect(
      view, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer out) {
        auto& left = *static_cast<std::optional<Clock::time_point>*>(out);
        if (left || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (g_str_has_prefix(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)), "http://"))
          left = Clock::now();
        return FALSE;
      }),
      &left);
  const auto watch = [&] {
    const char* uri = webkit_web_view_get_uri(view);
    if (left && !shown && uri && g_str_has_prefix(uri, "celdor://localhost/connection.html") &&
        !webkit_web_view_is_loading(view))
      shown = Clock::now();
    return shown.has_value();
  };
  const bool seen = test::run_until(watch, 10s);
  g_signal_handler_disconnect(view, handler);
  if (!seen || !shown || !left) return -1;
  return std::chrono::duration<double, std::milli>(*shown - *left).count();
}

// From the kill of the web process until the server is asked for the page again.
double reload_after_kill_ms() {
  LoopbackServer server;
  auto app = test::build_app(test::test_context({}, server.url("/editeur")));
  if (!test::wait_for_page(*app, server.url("/editeur"))) return -1;
  test::run_for(300ms);
  const auto asked = [&] { return std::ranges::count(server.requests(), std::string("/editeur")); };
  const auto before = asked();
  const auto start = Clock::now();
  for (const pid_t web : web_processes_of(getpid())) kill(web, SIGKILL);
  if (!test::run_until([&] { return asked() > before; }, 10s)) return -1;
  return ms_since(start);
}

void measure_recovery(std::vector<Timing>& timings) {
  Timing page{"connection page shown, from the start of the failing load", {}, "≤ 1000 ms"};
  Timing reload{"page asked for again, from the kill of its web process", {}, "≤ 1000 ms"};
  for (int i = 0; i < kRecoveryRuns; ++i) {
    page.runs.push_back(connection_page_ms());
    test::run_for(300ms);
    reload.runs.push_back(reload_after_kill_ms());
    test::run_for(300ms);
  }
  timings.push_back(page);
  timings.push_back(reload);
}

std::string timing_table(const std::vector<Timing>& timings) {
  std::ostringstream out;
  out << "| figure | unit | median (min–max) | target |\n|---|---|---|---|\n";
  for (const auto& timing : timings)
    out << "| " << timing.figure << " | " << timing.unit << " | " << format(summarise(timing.runs), timing.decimals)
        << " | " << timing.target << " |\n";
  return out.str();
}

// ---- the table -------------------------------------------------------------------------------

std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string model = "unknown processor";
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.starts_with("model name")) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  utsname host{};
  uname(&host);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + host.sysname + " " + host.release +
         ", WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

std::string table(const std::vector<Row>& rows) {
  std::ostringstream out;
  out << "| figure | unit | baseline: median (min–max) | ours: median (min–max) | ours / baseline | target |\n"
      << "|---|---|---|---|---|---|\n";
  for (const auto& row : rows) {
    const Summary base = summarise(row.baseline), ours = summarise(row.ours);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f×", base.median > 0 ? ours.median / base.median : 0.0);
    out << "| " << row.figure << " | " << row.unit << " | " << format(base, row.decimals) << " | "
        << format(ours, row.decimals) << " | " << ratio << " | " << row.target << " |\n";
  }
  return out.str();
}

// The page's loop alone is far faster than any round trip: what the page-call rows measure is the
// calls themselves, not the harness.
std::string loop_ceiling(double calls_per_second) {
  char text[200];
  std::snprintf(text, sizeof text,
                "The page's loop alone, each call an answered promise and nothing posted, makes %.0f calls/s: "
                "the harness is not what limits the page calls below.",
                calls_per_second);
  return text;
}

}  // namespace
}  // namespace celdor::bench

int main(int argc, char** argv) {
  using namespace celdor::bench;
  const std::string only = argc == 3 && std::string(argv[1]) == "--only" ? argv[2] : "";
  const bool known = only == "pages" || only == "calls" || only == "stalls" || only == "startup" || only == "offline";
  if ((argc != 2 && !known) || !gtk_init_check(nullptr, nullptr)) {
    std::cerr
        << "usage: celdor-bench RESULTS.md | celdor-bench --only pages|calls|stalls|startup|offline (with a display)\n";
    return 2;
  }
  const std::string bin = std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path();
  const std::string program = bin + "/kelvanto-celdor", baseline = bin + "/celdor-bench-baseline";
  std::vector<Row> rows;
  if (!only.empty()) {
    if (only == "pages" || only == "calls")
      std::cout << loop_ceiling(measure_page_calls(rows, program, baseline)) << "\n\n";
    if (only == "pages") measure_documents(rows, program, baseline);
    if (only == "stalls") measure_stalls(rows);
    if (only == "startup") measure_startup(rows, program, baseline);
    if (only == "offline") {
      std::vector<Timing> timings;
      measure_offline_view(timings);
      std::cout << timing_table(timings);
      return 0;
    }
    std::cout << table(rows);
    return 0;
  }
  measure_startup(rows, program, baseline);
  const double loop_alone = measure_page_calls(rows, program, baseline);
  measure_documents(rows, program, baseline);
  measure_stalls(rows);
  measure_listing(rows);
  measure_flush(rows);
  std::vector<Timing> timings;
  measure_recovery(timings);
  measure_offline_view(timings);

  std::ostringstream report;
  report << "# Benchmark results\n\n"
         << "Machine: " << machine() << ".\n\n"
         << "Medians over interleaved runs (baseline, ours, baseline, ours...); ratios are ours / baseline. "
            "The baseline is the bare engine: a 1280x800 window with one web view (celdor-bench-baseline) for "
            "start-up and memory, the same program with one of the engine's own message handlers with reply for "
            "page calls and documents, timed by the same page in each program: for page calls the barest round trip "
            "the engine has (celdor-bench-baseline --bare: the page posts the command's name and gets a number back, "
            "the message unread, no JSON, no interface script), and a round trip that names its command with its "
            "arguments and answers a string, as the documents' baseline does (--named), a plain readdir + stat + sort "
            "for list_dir, and the same save without its flushes for the cost of "
            "durability. Peaks over document size count how many copies "
            "of the document the UI process held at once, above what it held before. "
         << loop_ceiling(loop_alone) << "\n\n"
         << table(rows)
         << "\nRecovery and the offline view, measured in the window itself (a failed run counts as -1):\n\n"
         << timing_table(timings);
  std::cout << report.str();
  std::ofstream(argv[1]) << report.str();
  return 0;
}
