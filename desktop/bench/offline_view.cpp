#include "offline_view.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "main_loop_stalls.hpp"
#include "support/harness.hpp"

namespace celdor::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kOfflineRuns = 5;
constexpr const char* kConnectionPage = "celdor://localhost/connection.html";

// A document as people write them: headings, paragraphs with emphasis and links, and tables.
std::string markdown_of(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "## Section " + std::to_string(i) +
            "\n\nUn paragraphe *accentué*, été comme hiver, avec un [lien](https://exemple.fr/" + std::to_string(i) +
            ") et du `code`.\n\n| Ligne | Données | Prix € |\n|---|:---:|---:|\n";
    for (int row = 0; row < 8; ++row)
      text += "| " + std::to_string(row) + " | valeur " + std::to_string(i * 8 + row) + " | " +
              std::to_string(row * 3) + ",50 |\n";
    text += "\n";
  }
  return text;
}

struct Shown {
  double after_first_paint_ms = -1;
  double longest_stall_ms = -1;
};

// From the connection page's first paint until the first screens of the document are drawn, as
// the page's own clock says, and the longest stall of the main loop from the moment the page is
// committed until then.
Shown offline_view_once(const std::string& path) {
  Shown shown;
  auto app = test::build_app(test::test_context({}, "index.html"), path);
  if (!app) return shown;
  WebKitWebView* view = test::main_view(*app);
  const auto on_page = [&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && g_str_has_prefix(uri, kConnectionPage);
  };
  if (!test::run_until(on_page, 10s)) return shown;
  StallWatch watch;
  nlohmann::json times;
  const bool seen = test::run_until(
      [&] {
        // Asked now and then only: each question is a message to the page, which it must answer.
        test::run_for(50ms);
        const auto result = test::run_script(view, R"(
          const shownAt = document.getElementById('document').dataset.shownAt;
          const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint') ||
                        performance.getEntriesByType('paint')[0];
          return shownAt && paint ? {shown: Number(shownAt), paint: paint.startTime} : null;)",
                                             5s);
        times = result.ok ? nlohmann::json::parse(result.value, nullptr, false) : nlohmann::json();
        return times.is_object();
      },
      60s);
  if (!seen) return shown;
  shown.longest_stall_ms = watch.longest_ms();
  shown.after_first_paint_ms = times["shown"].get<double>() - times["paint"].get<double>();
  return shown;
}

}  // namespace

void measure_offline_view(std::vector<Timing>& timings) {
  test::TempDir home;
  test::ScopedEnv home_env("HOME", home.path());
  test::ScopedEnv server("KELVANTO_SERVER_URL",
                         "http://127.0.0.1:" + std::to_string(test::LoopbackServer::closed_port()) + "/");
  test::TempDir docs;
  for (const std::size_t mib : {1, 20}) {
    const std::string name = "document-" + std::to_string(mib) + ".md";
    docs.write(name, markdown_of(mib << 20));
    const std::string size = std::to_string(mib) + " MiB";
    Timing shown{"offline view: the first screens of a " + size +
                     " Markdown document shown, from the connection page's first paint",
                 {},
                 "≤ 1000 ms"};
    Timing stall{"offline view: longest main-loop stall meanwhile (" + size + ")", {}, "≤ 16 ms", "ms", 1};
    for (int i = 0; i < kOfflineRuns; ++i) {
      const Shown run = offline_view_once(docs.file(name));
      shown.runs.push_back(run.after_first_paint_ms);
      stall.runs.push_back(run.longest_stall_ms);
      test::run_for(300ms);
    }
    timings.push_back(shown);
    timings.push_back(stall);
  }
}

}  // namespace celdor::bench
