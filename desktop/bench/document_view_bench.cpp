// celdor-bench-document-view: how long the connection page waits for a part of the read-only view
// of a 20 MiB document, each part rendered from the start of the text as the page asks for it.
// Medians over a few runs, with the lowest and highest, printed only:
//
//   celdor-bench-document-view
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/offline_view/document_view.hpp"
#include "stats.hpp"

namespace celdor::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
// 20,971,520 bytes. The table header in main spells out 20 MiB by hand, so the two must change
// together.
constexpr std::size_t kSize = std::size_t{20} << 20;

// Appends whole pieces, never cutting one, so the result can pass size by less than one piece. The
// 256 spare bytes spare the string a regrowth when the last piece crosses the limit.
std::string repeat_until(std::size_t size, const std::function<std::string(std::size_t)>& piece) {
  std::string out;
  out.reserve(size + 256);
  for (std::size_t i = 0; out.size() < size; ++i) out += piece(i);
  return out;
}

struct Document {
  const char* name;
  DocumentKind kind;
  std::string bytes;
};

// The documents are all built before the first timing and stay in memory together, about 100 MiB
// of text.
std::vector<Document> documents() {
  std::vector<Document> all;
  all.push_back(
      {"markdown, sections of every kind", DocumentKind::markdown, repeat_until(kSize, [](std::size_t i) {
         const std::string n = std::to_string(i);
         return "## Section " + n + "\n\nSome *text* with a [link](http://x/" + n +
                ") and `code`, a little longer than a line of its own would be.\n\n- one\n- [x] two\n\n> quote " + n +
                "\n\n```cpp\nint line = " + n + ";\n```\n\n| h | k |\n|---|:-:|\n| " + n + " | v |\n\n";
       })});
  // The header is outside the repeated piece and no blank line follows, so the rows stay one table
  // throughout.
  all.push_back({"markdown, one table", DocumentKind::markdown,
                 "| id | name | note |\n|---:|---|---|\n" + repeat_until(kSize, [](std::size_t i) {
                   return "| " + std::to_string(i) + " | row " + std::to_string(i) + " | *some* text |\n";
                 })});
  // Row 7 is 7,"name, 7","say ""hi""": three fields, with a quoted comma and doubled quotes to
  // undo.
  all.push_back({"csv", DocumentKind::csv, "id,name,note\r\n" + repeat_until(kSize, [](std::size_t i) {
                                             return std::to_string(i) + ",\"name, " + std::to_string(i) +
                                                    "\",\"say \"\"hi\"\"\"\r\n";
                                           })});
  all.push_back({"text", DocumentKind::text, repeat_until(kSize, [](std::size_t i) {
                   return "line " + std::to_string(i) + " of <plain> text\n";
                 })});
  // The byte E9 opens a three-byte sequence in UTF-8, but a newline follows it, so every line is
  // invalid.
  all.push_back({"text, not UTF-8 (repaired first)", DocumentKind::text,
                 repeat_until(kSize, [](std::size_t i) { return "line " + std::to_string(i) + " caf\xE9\n"; })});
  return all;
}

// Hands the rendering back through part, so the caller can read its slices. Replacing what part
// held before falls inside the measured time.
double time_part(const Document& document, std::size_t index, ViewPart& part) {
  const auto start = Clock::now();
  part = render_document_part(document.bytes, document.kind, index);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace
}  // namespace celdor::bench

int main() {
  using namespace celdor::bench;
  std::printf(
      "| document (20 MiB) | parts | part | ms: median (min–max) | slices | HTML MiB |\n|---|---|---|---|---|---|\n");
  for (const Document& document : documents()) {
    // How many parts: ask until there is no more, as the page does.
    std::size_t parts = 0;
    // The test on parts forces the first call, before part.more means anything. With three parts
    // it renders 0, 1 and 2, then stops with parts at 3; these times are dropped.
    for (celdor::ViewPart part; parts == 0 || part.more; ++parts) time_part(document, parts, part);
    // First, middle and last: four parts give 0, 2 and 3. At least one part was counted, so parts
    // - 1 cannot wrap; a single part is printed three times.
    for (const std::size_t index : {std::size_t{0}, parts / 2, parts - 1}) {
      std::vector<double> runs;
      celdor::ViewPart part;
      for (int run = 0; run < kRuns; ++run) runs.push_back(time_part(document, index, part));
      std::size_t html = 0;
      for (const std::string& slice : part.slices) html += slice.size();
      std::printf("| %s | %zu | %zu | %s | %zu | %.2f |\n", document.name, parts, index,
                  format(summarise(runs), 1).c_str(), part.slices.size(), static_cast<double>(html) / (1 << 20));
    }
  }
  return 0;
}
