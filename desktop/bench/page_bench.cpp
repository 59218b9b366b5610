#include "page_bench.hpp"

#include <glib.h>

#include <iostream>
#include <map>
#include <optional>

#include "bench_page.hpp"
#include "page_server.hpp"
#include "processes.hpp"
#include "support/harness.hpp"

namespace celdor::bench {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr int kCallRuns = 9;
constexpr int kCalls = 5000;
constexpr int kWarmupCalls = 200;
constexpr int kDocumentRuns = 3;
// Generous: a 64 MiB step takes seconds, and more on a busy machine.
constexpr auto kPageTimeout = 300s;

struct DocumentCase {
  int mib;
  const char* save_target;
  const char* read_target;
};
// The targets are text for the table; nothing here compares a figure with them.
constexpr DocumentCase kDocuments[] = {{1, "≤ 1.5×", "≤ 1.5×"}, {64, "≤ 1.0×", "≤ 0.8×"}};

// What one program's page reported, by figure name ("rate", "save-64", "save-64 peak"...).
using Figures = std::map<std::string, double>;

// Both sides also get the address through start_program; the baseline needs it on its command line
// as well.
struct Side {
  std::vector<std::string> argv;  // the page's address is added when the program takes it as argument
  bool address_as_argument;
};

// One launch of one side on the bench page with `query`: follows the page's requests until it is
// done, then ends the program. Nothing when the page failed or never answered.
std::optional<Figures> run_page(const Side& side, const std::string& query, const TempDir& home) {
  // The callback captures these locals by reference, so they are declared before the server and
  // outlive it. pid stays 0 until the program has started.
  pid_t pid = 0;
  Figures figures;
  std::optional<double> resident_before;
  std::optional<std::string> failure;
  bool finished = false;
  const auto on_path = [&](const std::string& path) {
    if (finished) return;
    if (path == "/before") {
      // The resident size is read first, then the peak is reset, so the later peak minus this
      // value is the step's own growth.
      resident_before = rss_mib(pid);
      reset_peak(pid);
    } else if (path.starts_with("/figure/")) {
      // In "/figure/save-64/812.5000" the last slash is at 15, so the name is the 7 characters
      // from 8, "save-64", and the value is 812.5.
      const auto slash = path.rfind('/');
      const std::string name = path.substr(8, slash - 8);
      figures[name] = std::stod(path.substr(slash + 1));
      // Only steps announced by /before get a peak; rate, p50 and p99 do not. Clearing the value
      // makes each /before serve one figure.
      if (resident_before) figures[name + " peak"] = peak_rss_mib(pid) - *resident_before;
      resident_before.reset();
    } else if (path == "/done") {
      finished = true;
    } else if (path.starts_with("/error/")) {
      char* message = g_uri_unescape_string(path.c_str() + 7, nullptr);
      // Unescaping gives null for a malformed escape; the raw path is reported then.
      failure = message ? message : path;
      g_free(message);
      finished = true;
    }
  };
  PageServer server(kBenchPage, on_path);  // one per launch: a page left over cannot report here
  const std::string url = server.page_url(query);
  std::vector<std::string> argv = side.argv;
  if (side.address_as_argument) argv.push_back(url);
  pid = start_program(argv, url, home.path());
  if (pid == 0) return std::nullopt;
  if (!test::run_until([&] { return finished; }, kPageTimeout)) failure = "no answer from the page in time";
  // Stopped on success and failure alike, so that no program runs on into the next launch.
  stop_program(pid);
  if (!failure) return figures;
  std::cerr << "celdor-bench: " << argv.front() << " (" << query << "): " << *failure << "\n";
  return std::nullopt;
}

// Each side's figures, one per counted launch.
using Runs = std::vector<std::vector<Figures>>;

// Launches go round the sides in turn, first to last; the first round warms the disk cache and
// the engine's first start and is not counted.
Runs run_interleaved(const std::vector<Side>& sides, const std::string& query, int runs) {
  TempDir home;
  Runs all(sides.size());
  for (int i = -1; i < runs; ++i) {
    for (std::size_t side = 0; side < sides.size(); ++side) {
      auto figures = run_page(sides[side], query, home);
      if (i >= 0 && figures) all[side].push_back(std::move(*figures));
    }
  }
  return all;
}

// A run without the figure is skipped, not counted as zero, so the series may be shorter than
// runs.
std::vector<double> series(const std::vector<Figures>& runs, const std::string& name, double scale) {
  std::vector<double> values;
  for (const auto& figures : runs)
    if (auto found = figures.find(name); found != figures.end()) values.push_back(found->second * scale);
  return values;
}

Row row(std::string figure, std::string unit, const std::vector<Figures>& baseline, const std::vector<Figures>& ours,
        const std::string& name, std::string target, int decimals, double scale = 1) {
  return {std::move(figure),         std::move(unit),   series(baseline, name, scale),
          series(ours, name, scale), std::move(target), decimals};
}

}  // namespace

double measure_page_calls(std::vector<Row>& rows, const std::string& program, const std::string& baseline) {
  const Side bare{{baseline, "--bare"}, true}, named{{baseline, "--named"}, true}, ours{{program}, false};
  const std::string query = "mode=calls&n=" + std::to_string(kCalls) + "&warmup=" + std::to_string(kWarmupCalls);

  // Against the barest round trip first, then against the same road naming its command and
  // answering a string, as the program's page calls do.
  const Runs calls = run_interleaved({bare, named, ours}, query, kCallRuns);
  const std::string trips = std::to_string(kCalls) + " sequential get_server_url round trips";
  const struct {
    const std::vector<Figures>& runs;
    const char* against;
  } baselines[] = {{calls[0], " (baseline: a number answered, the message unread)"},
                   {calls[1], " (baseline: {name, args} read, a string answered)"}};
  for (const auto& [runs, against] : baselines) {
    rows.push_back(
        row("page calls: " + trips + ", timed in the page" + against, "calls/s", runs, calls[2], "rate", "≥ 1.0×", 0));
    rows.push_back(
        row("page calls: median round trip" + std::string(against), "ms", runs, calls[2], "p50", "≤ 1.0×", 3));
    rows.push_back(
        row("page calls: 99th percentile round trip" + std::string(against), "ms", runs, calls[2], "p99", "≤ 1.0×", 3));
  }
  const Runs alone = run_interleaved({bare}, query + "&loop=alone", kCallRuns);
  return summarise(series(alone[0], "rate", 1)).median;
}

void measure_documents(std::vector<Row>& rows, const std::string& program, const std::string& baseline) {
  const Side named{{baseline, "--named"}, true}, ours{{program}, false};
  TempDir folder;
  char* dir = g_uri_escape_string(folder.path().c_str(), nullptr, FALSE);
  std::string sizes;
  for (const auto& document : kDocuments) sizes += (sizes.empty() ? "" : ",") + std::to_string(document.mib);
  const Runs documents =
      run_interleaved({named, ours}, "mode=documents&dir=" + std::string(dir) + "&sizes=" + sizes, kDocumentRuns);
  g_free(dir);
  for (const auto& document : kDocuments) {
    const std::string mib = std::to_string(document.mib), label = mib + " MiB";
    const std::string save = "save-" + mib, read = "read-" + mib;
    const double per_mib = 1.0 / document.mib;
    rows.push_back(row("write_text_file " + label, "ms", documents[0], documents[1], save, document.save_target, 1));
    rows.push_back(row("read_text_file " + label, "ms", documents[0], documents[1], read, document.read_target, 1));
    rows.push_back(row("write_text_file " + label + ": UI peak over document size", "× size", documents[0],
                       documents[1], save + " peak", "≤ 3 copies", 2, per_mib));
    rows.push_back(row("read_text_file " + label + ": UI peak over document size", "× size", documents[0], documents[1],
                       read + " peak", "≤ 3 copies", 2, per_mib));
  }
}

}  // namespace celdor::bench
