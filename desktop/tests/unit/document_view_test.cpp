/*
 * Renders Markdown, CSV and plain text documents to HTML slices and checks both the markup and the
 * places where it is cut. whole_html renders with unlimited sizes and serves as the reference,
 * while all_parts walks the parts in index order under given limits and gathers the visible text.
 * view_html_problem judges whether a slice is well formed and uses permitted markup, and
 * view_html_text reduces it to what a reader sees; one test checks these two judges themselves.
 * The tests on cutting rest mainly on one equality: the text gathered from the parts must match
 * the text of the whole.
 */
#include "lib/offline_view/document_view.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "view_html.hpp"

namespace celdor {
namespace {

using test::view_html_problem;
using test::view_html_text;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// The document whole: one part of one slice.
constexpr ViewLimits kWhole{std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()};

// With no limit in force there must be a single part of one slice at most. An empty document gives
// no slice at all, which becomes an empty string here.
std::string whole_html(std::string_view bytes, DocumentKind kind) {
  const ViewPart part = render_document_part(bytes, kind, 0, kWhole);
  EXPECT_FALSE(part.more);
  EXPECT_LE(part.slices.size(), 1U);
  return part.slices.empty() ? std::string() : part.slices[0];
}

// Every part in turn, each checked: well-formed slices, progress up to the end, nothing past it.
// What a reader sees of them all, one after the other.
struct Parts {
  std::vector<ViewPart> parts;
  // The visible text of the slices joined in order, with nothing marking where one slice ends and
  // the next begins, so it can be compared with the text of an uncut rendering.
  std::string seen;
};

// Asks for parts 0, 1, 2 and so on until one says there is no more. Default limits apply unless
// the caller gives its own. A failed check does not stop the walk, so the loop needs its own bound
// further down.
Parts all_parts(std::string_view bytes, DocumentKind kind, const ViewLimits& limits = {}) {
  Parts all;
  std::size_t before = 0;
  for (std::size_t index = 0;; ++index) {
    ViewPart part = render_document_part(bytes, kind, index, limits);
    EXPECT_LE(part.shown_until, part.total);
    // Strict progress is asked only of parts with a successor. The last one is checked after the
    // loop, and for an empty document it rightly stays at 0.
    if (part.more) {
      EXPECT_GT(part.shown_until, before) << "part " << index << " moves on";
    }
    before = part.shown_until;
    for (const std::string& slice : part.slices) {
      EXPECT_EQ(view_html_problem(slice), "") << "part " << index << ": " << slice.substr(0, 2000);
      all.seen += view_html_text(slice);
    }
    const bool more = part.more;
    // A part that promises more must show something itself, or a reader would be left with a blank
    // stretch to load past.
    if (more) {
      EXPECT_FALSE(part.slices.empty()) << "part " << index;
    }
    all.parts.push_back(std::move(part));
    // The second condition ends the walk if `more` never turns false: a document of 10 bytes stops
    // after 12 parts at the latest. The check after the loop then reports the failure.
    if (!more || index > bytes.size()) break;
  }
  EXPECT_FALSE(all.parts.back().more);
  EXPECT_EQ(all.parts.back().shown_until, all.parts.back().total);
  // The index just past the last part is a legal question, answered with no slices and no promise
  // of more.
  const ViewPart past = render_document_part(bytes, kind, all.parts.size(), limits);
  EXPECT_TRUE(past.slices.empty());
  EXPECT_FALSE(past.more);
  return all;
}

// Only the end of the last path component counts, whatever its case. So "/a/notes.md.bak" and
// "/a/x.csv/y" are text, and "/a/md" is too, since it has no dot. An empty path also falls back to
// text.
TEST(DocumentView, KindComesFromTheSuffix) {
  const std::pair<std::string, DocumentKind> cases[] = {
      {"/a/notes.md", DocumentKind::markdown},   {"/a/NOTES.MD", DocumentKind::markdown},
      {"/a/x.Markdown", DocumentKind::markdown}, {"/a/grid.table.md", DocumentKind::markdown},
      {"/a/data.csv", DocumentKind::csv},        {"/a/DATA.CSV", DocumentKind::csv},
      {"/a/notes.txt", DocumentKind::text},      {"/a/md", DocumentKind::text},
      {"/a/notes.md.bak", DocumentKind::text},   {"/a/x.mdx", DocumentKind::text},
      {"/a/x.csv/y", DocumentKind::text},        {"", DocumentKind::text},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(document_kind(path), kind) << path;
  EXPECT_EQ(kind_name(DocumentKind::markdown), "markdown");
  EXPECT_EQ(kind_name(DocumentKind::csv), "csv");
  EXPECT_EQ(kind_name(DocumentKind::text), "text");
}

// Raw HTML in the source has to come out as escaped text, and links and images as spans that carry
// their address in a title, so nothing in the page navigates or loads. The cases also cover line
// endings, broken UTF-8, entities, task lists and fence languages. The case with NUL characters
// gives its length, 18, because a plain literal would end at the first NUL.
TEST(DocumentView, MarkdownBecomesTheViewsOwnTagsOnly) {
  struct Case {
    std::string markdown;
    // Fragments that must occur somewhere in the output, and fragments that must not. They are
    // searched for separately, so their order in the list proves nothing about their order in the
    // HTML.
    std::vector<std::string> has, lacks;
  };
  // clang-format off
  const Case cases[] = {
      {"| a | b | c |\n|:--|:-:|--:|\n| 1 | **2** | 3 |\n",
       {"<table><thead><tr><th scope=\"col\" class=\"align-left\">a</th><th scope=\"col\" class=\"align-center\">b</th>"
        "<th scope=\"col\" class=\"align-right\">c</th></tr></thead><tbody><tr><td class=\"align-left\">1</td>"
        "<td class=\"align-center\"><strong>2</strong></td><td class=\"align-right\">3</td></tr></tbody></table>"}, {}},
      {"<script>alert(1)</script>\n\n<iframe src=\"x\"></iframe>\n\nsee <img src=x onerror=alert(1)> here",
       {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;iframe src=&quot;x&quot;&gt;", "&lt;img src=x onerror=alert(1)&gt;"},
       {"<script", "<iframe", "<img"}},
      {"[x](javascript:alert(1)) and <http://a.example/?q=\"1\">",
       {"<span class=\"link\" title=\"javascript:alert(1)\">x</span>",
        "<span class=\"link\" title=\"http://a.example/?q=&quot;1&quot;\">http://a.example/?q=&quot;1&quot;</span>"},
       {"href", "<a"}},
      {"![a](http://127.0.0.1:1/x.png) ![](http://127.0.0.1:1/y.png)",
       {"<span class=\"image\" title=\"http://127.0.0.1:1/x.png\">a</span>",
        "<span class=\"image\" title=\"http://127.0.0.1:1/y.png\">[http://127.0.0.1:1/y.png]</span>"},
       {"<img", "src="}},
      {"[q](<x\"y'z>)", {"title=\"x&quot;y&#39;z\""}, {}},
      {"# Title\r\n\r\nfirst\r\nsecond  \r\nthird\r\n\r\n```\r\ncode\r\n```\r\n",
       {"<h1>Title</h1><p>first\nsecond<br>third</p><pre><code>code\n</code></pre>"}, {"\r"}},
      {"caf\xE9 \xF0\x9F\x93 ok", {"<p>caf" + R + " " + R + " ok</p>"}, {}},
      {std::string("a\0b\n\n```\nc\0d\0\0\n```", 18), {"<p>a" + R + "b</p>", "<code>c" + R + "d" + R + R + "\n</code>"}, {}},
      {"&amp; &#233; &#x41; &#0; &#1114112; &nosuch; &lt;b&gt;",
       {"<p>&amp; \xC3\xA9 A " + R + " " + R + " &amp;nosuch; &lt;b&gt;</p>"}, {}},
      {"- [ ] todo\n- [x] done\n\n1. [X] loose\n\n2. b\n",
       {"<li>\xE2\x98\x90 todo</li>", "<li>\xE2\x98\x91 done</li>", "<li><p>\xE2\x98\x91 loose</p></li>"}, {"<input"}},
      {"3. c\n4. d\n\n- x\n", {"<ol start=\"3\"><li>c</li><li>d</li></ol><ul><li>x</li></ul>"}, {}},
      {"```c++\nint a;\n```\n\n~~~ j\"s onclick=x\n<b>\n~~~\n",
       {"<pre><code class=\"language-c++\">int a;\n</code></pre>", "<pre><code>&lt;b&gt;\n</code></pre>"}, {"onclick"}},
      {"*em* **strong** ~~gone~~ `a<b`\n\n> quoted\n\n***\n",
       {"<em>em</em> <strong>strong</strong> <del>gone</del> <code>a&lt;b</code>",
        "<blockquote><p>quoted</p></blockquote><hr>"}, {}},
      // md4c leaves an emphasis here that it never entered (a permissive autolink took its start).
      {"a http://127.0.*2* b", {"<p>a <span class=\"link\"", " b</p>"}, {"</em>"}},
      {"$x$ [[wiki]] _under_", {"<p>$x$ [[wiki]] <em>under</em></p>"}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string html = whole_html(c.markdown, DocumentKind::markdown);
    // Checks the structure of the complete output, which the fragment searches below cannot do: an
    // unclosed tag outside the fragments would slip past them.
    EXPECT_EQ(view_html_problem(html), "") << html;
    for (const auto& part : c.has) EXPECT_NE(html.find(part), std::string::npos) << part << "\nin: " << html;
    for (const auto& part : c.lacks) EXPECT_EQ(html.find(part), std::string::npos) << part << "\nin: " << html;
  }
}

// The expected HTML is compared in full, so cell counts matter. For the rows "a,b", "1", "1,2,3"
// and "4", the widest row so far has 2, 2, 3 and 3 cells: "1" gets one empty cell, "4" gets two,
// and the header keeps its two because it was written before the wider row was met. Input made of
// line breaks alone yields no table.
TEST(DocumentView, CsvIsATableWithItsFirstRecordAsHeader) {
  // Stops inside the first header cell, so each expected string goes on with that cell's text.
  const std::string head = "<table><thead><tr><th scope=\"col\">";
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"name,note\r\n1,\"a, b\"\r\n2,\"say \"\"hi\"\"\"\r\n",
       head + "name</th><th scope=\"col\">note</th></tr></thead><tbody><tr><td>1</td><td>a, b</td></tr>"
              "<tr><td>2</td><td>say &quot;hi&quot;</td></tr></tbody></table>"},
      {"a,b\n\"two\nlines\",\"cr\r\nlf\"\n",
       head + "a</th><th scope=\"col\">b</th></tr></thead><tbody><tr><td>two<br>lines</td><td>cr<br>lf</td></tr>"
              "</tbody></table>"},
      // Short rows are as wide as the widest row before them; a longer row is wider.
      {"a,b\n1\n1,2,3\n4",
       head + "a</th><th scope=\"col\">b</th></tr></thead><tbody><tr><td>1</td><td></td></tr>"
              "<tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td><td></td><td></td></tr></tbody></table>"},
      // Lenient: a stray quote stays, an unterminated field keeps the rest of the text.
      {"h\nab\"c\n\"open,\nrest",
       head + "h</th></tr></thead><tbody><tr><td>ab&quot;c</td></tr><tr><td>open,<br>rest</td></tr></tbody></table>"},
      {"<b>,&\n<script>x</script>,'\n",
       head + "&lt;b&gt;</th><th scope=\"col\">&amp;</th></tr></thead><tbody><tr><td>&lt;script&gt;x&lt;/script&gt;</td>"
              "<td>&#39;</td></tr></tbody></table>"},
      {"only,a,header", head + "only</th><th scope=\"col\">a</th><th scope=\"col\">header</th></tr></thead>"
                               "<tbody></tbody></table>"},
      {std::string("x\xFF,y\0z", 6),
       head + "x" + R + "</th><th scope=\"col\">y" + R + "z</th></tr></thead><tbody></tbody></table>"},
      {"", ""},
      {"\r\n\n", ""},
  };
  // clang-format on
  for (const auto& [csv, expected] : cases) {
    const std::string html = whole_html(csv, DocumentKind::csv);
    // PrintToString escapes control characters, which keeps the line breaks and NULs of a failing
    // case readable.
    EXPECT_EQ(html, expected) << testing::PrintToString(csv);
    EXPECT_EQ(view_html_problem(html), "") << html;
  }
}

// Carriage returns stay as they are here, while the Markdown view removes them. A NUL and a UTF-8
// sequence cut off by the end of the text each become one U+FFFD.
TEST(DocumentView, TextIsPreformattedAndEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      // The newline after <pre> is the one the HTML parser drops, so the first empty line stays.
      {"\nfirst <b>\r\n\"x\" & 'y'\n",
       "<pre class=\"text\">\n\nfirst &lt;b&gt;\r\n&quot;x&quot; &amp; &#39;y&#39;\n</pre>"},
      {std::string("a\0\xC3", 3), "<pre class=\"text\">\na" + R + R + "</pre>"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    const std::string html = whole_html(text, DocumentKind::text);
    EXPECT_EQ(html, expected);
    EXPECT_EQ(view_html_problem(html), "") << html;
  }
}

TEST(DocumentView, RepairedTextIsWhatTheSizesCount) {
  // The literal is split because "\x82b" would be read as a single hexadecimal escape. The source
  // has 4 bytes; its incomplete sequence E2 82 becomes one U+FFFD of 3 bytes, so the sizes count 1
  // + 3 + 1 = 5.
  const ViewPart part = render_document_part(
      "a\xE2\x82"
      "b",
      DocumentKind::text, 0);
  EXPECT_EQ(part.total, 5U);  // a, U+FFFD, b
  EXPECT_EQ(part.shown_until, 5U);
  EXPECT_FALSE(part.more);
}

// Tests the test helpers: a checker that accepted everything would let the other tests pass for
// nothing. The list holds unknown tags and attributes, unquoted or repeated attributes, bare
// special characters, wrong nesting and unclosed elements.
TEST(DocumentView, OraclesRefuseWhatTheViewMustNotWrite) {
  const char* bad[] = {
      "<script>x</script>",
      "<p onclick=\"x\">a</p>",
      "<span class=\"link\" title=x>a</span>",
      "<p>a &nbsp; b</p>",
      "<p>a > b</p>",
      "<p>a",
      "<p>a</div>",
      "<ul>text</ul>",
      "<p><p>a</p></p>",
      "<tr><td>a</td></tr>",
      "<p><ul><li>a</li></ul></p>",
      "<a href=\"x\">a</a>",
      "<span title=\"x\">a</span>",
      "<code class=\"language-a b\">x</code>",
      "<p class=\"a\" class=\"a\">x</p>",
      "<ol start=\"1x\"><li>a</li></ol>",
      "<p>a\"b</p>",
      "<p>a</p",
  };
  for (const char* html : bad) EXPECT_NE(view_html_problem(html), "") << html;
  // The forms a cut produces have to be accepted: a "continued" class, and a list that starts at a
  // number other than 1.
  EXPECT_EQ(view_html_problem("<pre class=\"text continued\">\nx</pre><ol start=\"7\"><li><p>a<br></p></li></ol>"), "");
  // The text keeps some tags as markers but drops what cutting adds. The newline right after <pre>
  // goes, as an HTML parser would drop it, and so does the header of a continued table, which
  // would otherwise be counted once per slice.
  EXPECT_EQ(view_html_text("<pre class=\"text\">\n\nx</pre><table class=\"continued\"><thead><tr><th scope=\"col\">h"
                           "</th></tr></thead><tbody><tr><td>a &amp; b</td></tr></tbody></table>"),
            "<pre>\nx<tr><td>a & b");
}

// ---- documents of many parts ------------------------------------------------------------------

std::string repeat_until(std::size_t size, const std::function<std::string(std::size_t)>& piece) {
  // Adds whole pieces until the size is reached, so the result may run over by less than one
  // piece. The piece must not stay empty, or the loop would never end.
  std::string out;
  for (std::size_t i = 0; out.size() < size; ++i) out += piece(i);
  return out;
}

// Counts occurrences that do not overlap, since the search resumes after each match. `what` must
// not be empty: the position would then never advance.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(DocumentView, BigDocumentsComeInPartsThatShowEverythingOnce) {
  constexpr std::size_t kSize = std::size_t{5} << 20;
  struct Case {
    const char* name;
    DocumentKind kind;
    std::string bytes;
  };
  // Five MiB each, built so that cuts fall in different places: between small blocks, or inside a
  // single table, code block, list, CSV or text. The plain text ends with two runs longer than or
  // equal to a part and without a line break, joined by a two-byte character, so a cut cannot wait
  // for the end of a line.
  const Case cases[] = {
      {"mixed markdown", DocumentKind::markdown,
       repeat_until(kSize,
                    [](std::size_t i) {
                      const std::string n = std::to_string(i);
                      return "## Section " + n + "\n\nSome *text* with a [link](http://x/" + n +
                             ") and `code`.\n\n- one\n- two\n  " + "1. nested\n\n> quote " + n + "\n\n```\nline " + n +
                             "\n```\n\n| h | k |\n|---|---|\n| " + n + " | v |\n\n";
                    })},
      {"one big table", DocumentKind::markdown,
       "| id | name |\n|---:|:---|\n" + repeat_until(kSize,
                                                     [](std::size_t i) {
                                                       return "| " + std::to_string(i) + " | row *" +
                                                              std::to_string(i) + "* |\n";
                                                     })},
      {"one big code block", DocumentKind::markdown,
       "```python\n" + repeat_until(kSize, [](std::size_t i) { return "print(" + std::to_string(i) + ")  # <x>\n"; }) +
           "```\n"},
      {"one big list", DocumentKind::markdown,
       repeat_until(kSize, [](std::size_t i) { return std::to_string(i + 1) + ". item " + std::to_string(i) + "\n"; })},
      {"big csv", DocumentKind::csv,
       "id,text\r\n" +
           repeat_until(kSize, [](std::size_t i) { return std::to_string(i) + ",\"a, \"\"b\"\"\nc\"\r\n"; })},
      {"big text", DocumentKind::text,
       repeat_until(kSize, [](std::size_t i) { return "line " + std::to_string(i) + " <&>\n"; }) +
           std::string(kPartBytes * 3 / 2, 'x') + "\xC3\xA9" + std::string(kPartBytes, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parts parts = all_parts(c.bytes, c.kind);
    EXPECT_GE(parts.parts.size(), 2U);
    // Catches text lost at a cut as well as text shown twice.
    EXPECT_EQ(parts.seen, view_html_text(whole_html(c.bytes, c.kind)));
    for (const ViewPart& part : parts.parts) {
      // The inputs are valid UTF-8 without NULs, so no repair changes their length and the total
      // is the plain byte count.
      EXPECT_EQ(part.total, c.bytes.size());
      // About a part's worth of the text each, but for the last.
      if (part.more) {
        // The pointer difference gives the part's index, hence the loop by reference. The bound is
        // cumulative: after the third part, at most 4.5 times kPartBytes may have been shown, so
        // one long part can be made up for by shorter ones.
        EXPECT_LE(part.shown_until, (&part - parts.parts.data() + 1) * (kPartBytes * 3 / 2));
      }
      // This limit is on the HTML, markup included, so it leaves a quarter plus 4096 bytes of room
      // above the nominal slice size.
      for (const std::string& slice : part.slices) EXPECT_LE(slice.size(), kSliceBytes * 5 / 4 + 4096);
    }
    // Parts are the same each time they are asked for.
    const ViewPart again = render_document_part(c.bytes, c.kind, 1);
    EXPECT_EQ(again.slices, parts.parts[1].slices);
    EXPECT_EQ(again.shown_until, parts.parts[1].shown_until);
  }
}

TEST(DocumentView, ACutTableRepeatsItsHeaderAndACutBlockReopens) {
  const std::string table = "| id | name |\n|---:|---|\n" + repeat_until(std::size_t{3} << 20, [](std::size_t i) {
                              return "| " + std::to_string(i) + " | n |\n";
                            });
  const Parts tables = all_parts(table, DocumentKind::markdown);
  // Ends with the opening of a body row: a table may be cut between rows, not within one, and the
  // column alignment has to survive in the repeated header.
  const std::string continued_head =
      "<table class=\"continued\"><thead><tr><th scope=\"col\" class=\"align-right\">id</th><th scope=\"col\">name</th>"
      "</tr></thead><tbody><tr>";
  // Counts across all the parts, so only the very first slice of the document is excused from the
  // continued header.
  std::size_t slices = 0;
  for (const ViewPart& part : tables.parts)
    for (const std::string& slice : part.slices)
      if (slices++ != 0) {
        EXPECT_TRUE(slice.starts_with(continued_head)) << slice.substr(0, 300);
      }
  // Guards against an empty success: with a single slice, the loop above would have checked
  // nothing.
  EXPECT_GT(slices, 40U);

  const std::string code = "```sh\n" + repeat_until(std::size_t{3} << 20, [](std::size_t) { return "echo\n"; });
  const Parts codes = all_parts(code, DocumentKind::markdown);
  EXPECT_EQ(codes.parts.size(), 2U);
  // The reopened block keeps its language class and begins with a full "echo" line, so the cut
  // fell at a line break.
  EXPECT_TRUE(codes.parts[1].slices.front().starts_with("<pre class=\"continued\"><code class=\"language-sh\">echo\n"));
}

TEST(DocumentView, ACutOrderedListGoesOnWithItsNumbers) {
  std::string list;
  // Numbers 5 to 79 make 75 items. Starting at 5 tells a list that goes on with its own numbers
  // from one that merely counts items from 1.
  for (int i = 5; i < 80; ++i) list += std::to_string(i) + ". item\n";
  // The list is 670 bytes long, five lines of 8 and seventy of 9, so these small limits are enough
  // to cut it several times.
  const Parts parts = all_parts(list, DocumentKind::markdown, {200, 100});
  EXPECT_GE(parts.parts.size(), 3U);
  std::size_t items = 0;
  for (const ViewPart& part : parts.parts)
    for (const std::string& slice : part.slices) {
      std::smatch start;
      // Fatal on a mismatch, because the captured number is read just below. The pattern requires
      // a new item right after the list tag, so a slice may not resume in the middle of one.
      if (items != 0) {
        ASSERT_TRUE(std::regex_search(slice, start, std::regex("^<ol start=\"([0-9]+)\" class=\"continued\"><li>")))
            << slice;
        // `items` holds what the earlier slices showed: after 12 items the next number is 5 + 12 =
        // 17.
        EXPECT_EQ(std::stoul(start[1]), 5 + items);
      }
      items += count(slice, "<li>");
    }
  EXPECT_EQ(items, 75U);
}

// Limits down to one byte are smaller than a character such as the three-byte euro sign, yet each
// part must still move on and each slice must be well formed. The Markdown nests code and lists
// inside a quote, so that a cut has several open elements to close and reopen. The CSV has a line
// break inside a quoted field and rows of unequal width.
TEST(DocumentView, SmallCutsKeepEveryKindWhole) {
  const std::pair<DocumentKind, std::string> cases[] = {
      {DocumentKind::markdown,
       "> q1\n>\n> - a\n>   ```\n>   x\n>   y\n>   ```\n> - [x] b\n>\n>   more b\n\n| a |\n|---|\n| 1 |\n| 2 |\n| 3 "
       "|\n\n"
       "para [l](u) ![i](s)\n\n1. x\n2. y\n"},
      {DocumentKind::csv, "h1,h2\n1,2\n3,\"4\n5\"\n6\n7,8,9\n"},
      {DocumentKind::text, "short\n" + std::string(50, 'z') + "\xE2\x82\xAC" + std::string(30, 'w') + "\nend"},
  };
  for (const auto& [kind, bytes] : cases)
    for (const ViewLimits limits : {ViewLimits{1, 1}, ViewLimits{7, 5}, ViewLimits{16, 64}, ViewLimits{64, 16}}) {
      SCOPED_TRACE(testing::Message() << kind_name(kind) << " cut at " << limits.part_bytes << "/"
                                      << limits.slice_bytes);
      const Parts parts = all_parts(bytes, kind, limits);
      // The same text has to come out whatever the limits, with the uncut rendering as reference.
      EXPECT_EQ(parts.seen, view_html_text(whole_html(bytes, kind)));
    }
}

}  // namespace
}  // namespace celdor
