// The read-only view of any bytes as markdown, CSV or text: HTML of the view's own tags only
// (view_html.hpp), the same each time it is asked for, and parts that cover the text in order and
// show together what the document shows whole. The first byte picks the kind, the part asked for
// and the sizes of parts and slices, small so that small inputs are cut often.
#include <limits>
#include <string>

#include "check.hpp"
#include "lib/offline_view/document_view.hpp"
#include "lib/text/path_text.hpp"
#include "view_html.hpp"

namespace {

using celdor::fuzz::expect;

constexpr celdor::ViewLimits kWhole{std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()};

void expect_well_formed(const celdor::ViewPart& part) {
  for (const std::string& slice : part.slices) {
    const std::string problem = celdor::test::view_html_problem(slice);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    expect(problem.empty(), "every slice holds only the view's own HTML, balanced");
  }
}

bool same(const celdor::ViewPart& a, const celdor::ViewPart& b) {
  return a.slices == b.slices && a.shown_until == b.shown_until && a.total == b.total && a.more == b.more;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const auto kind = static_cast<celdor::DocumentKind>(choice % 3);
  const std::size_t asked_index = (choice >> 2) & 7;
  const unsigned scale = choice >> 5;
  const celdor::ViewLimits limits{std::size_t{32} << scale, std::size_t{8} << scale};
  const std::string_view bytes = celdor::fuzz::as_text(data + 1, size - 1);
  const std::size_t total = celdor::path_text(bytes).size();

  const celdor::ViewPart whole = celdor::render_document_part(bytes, kind, 0, kWhole);
  expect_well_formed(whole);
  expect(!whole.more && whole.slices.size() <= 1 && whole.total == total && whole.shown_until == total,
         "the whole document in one part of one slice");
  const std::string whole_text = whole.slices.empty() ? std::string() : celdor::test::view_html_text(whole.slices[0]);
  if (kind == celdor::DocumentKind::text) {
    std::string shown_text = total ? "<pre>" : "";
    for (const char c : celdor::path_text(bytes)) c ? shown_text.push_back(c) : void(shown_text.append("\xEF\xBF\xBD"));
    expect(whole_text == shown_text, "text shows as it is, NUL as U+FFFD");
  }

  const celdor::ViewPart asked = celdor::render_document_part(bytes, kind, asked_index, limits);
  expect_well_formed(asked);
  expect(same(asked, celdor::render_document_part(bytes, kind, asked_index, limits)), "the same part each time");

  std::string seen;
  std::size_t shown = 0, index = 0;
  for (;; ++index) {
    const celdor::ViewPart part =
        index == asked_index ? asked : celdor::render_document_part(bytes, kind, index, limits);
    expect_well_formed(part);
    expect(part.total == total, "total is the repaired text's size");
    expect(part.shown_until >= shown && part.shown_until <= total, "shown_until goes on, within the text");
    for (const std::string& slice : part.slices) seen += celdor::test::view_html_text(slice);
    if (!part.more) {
      expect(part.shown_until == total, "the last part shows up to the end");
      break;
    }
    expect(!part.slices.empty() && part.shown_until > shown, "a part before the last shows something");
    shown = part.shown_until;
    expect(index <= total, "parts end");
  }
  if (asked_index > index) expect(asked.slices.empty() && !asked.more, "nothing past the last part");
  expect(seen == whole_text, "the parts together show what the whole shows, once, in order");
  return 0;
}
