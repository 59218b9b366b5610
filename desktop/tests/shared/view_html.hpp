// What the document view's HTML may hold, checked by reading it the strict way: every '<' starts
// a tag of the view's own set with only its attributes, each value quoted; every '&' starts one
// of the five references the view writes; no quote or '>' in text; tags balance and nest as the
// HTML parser would leave them. The unit tests' and the fuzz target's oracle.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace celdor::test {

namespace view_html_detail {

struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // values decoded
  bool end = false;

  std::string_view attribute(std::string_view key) const {
    for (const auto& [name, value] : attributes)
      if (name == key) return value;
    return {};
  }
  bool continued() const {
    const std::string_view c = attribute("class");
    return c == "continued" || c.ends_with(" continued");
  }
};

inline bool is_lower_word(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Reads `html` into text and tags, handing each over; the first fault found, or empty.
template <typename OnText, typename OnTag>
std::string scan(std::string_view html, OnText&& on_text, OnTag&& on_tag) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kReferences = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::size_t at = 0;
  const auto where = [&] { return " at byte " + std::to_string(at); };
  // Text up to `stop` (or the end), decoded into `out`.
  const auto read_text = [&](char stop, std::string& out) -> std::string {
    while (at < html.size() && html[at] != stop) {
      const char c = html[at];
      if (c == '&') {
        const auto* known = std::find_if(kReferences.begin(), kReferences.end(),
                                         [&](const auto& r) { return html.substr(at).starts_with(r.first); });
        if (known == kReferences.end()) return "a '&' that starts no reference the view writes" + where();
        out.push_back(known->second);
        at += known->first.size();
        continue;
      }
      if (c == '<' || c == '>' || c == '"' || c == '\'') return std::string("a raw '") + c + "'" + where();
      if (c == '\0') return "a NUL" + where();
      out.push_back(c);
      ++at;
    }
    return {};
  };

  while (at < html.size()) {
    if (html[at] != '<') {
      std::string text;
      if (std::string fault = read_text('<', text); !fault.empty()) return fault;
      on_text(text);
      continue;
    }
    Tag tag;
    ++at;
    if (at < html.size() && html[at] == '/') tag.end = true, ++at;
    while (at < html.size() && is_lower_word(html[at])) tag.name.push_back(html[at++]);
    if (tag.name.empty()) return "a '<' that starts no tag" + where();
    while (!tag.end && at < html.size() && html[at] == ' ') {
      ++at;
      std::string name, value;
      while (at < html.size() && html[at] >= 'a' && html[at] <= 'z') name.push_back(html[at++]);
      if (name.empty() || html.substr(at, 2) != "=\"") return "an attribute without a quoted value" + where();
      at += 2;
      if (std::string fault = read_text('"', value); !fault.empty()) return fault;
      if (at >= html.size()) return "an attribute value without its closing quote" + where();
      ++at;
      if (std::any_of(tag.attributes.begin(), tag.attributes.end(), [&](const auto& a) { return a.first == name; }))
        return "attribute " + name + " twice" + where();
      tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    if (at >= html.size() || html[at] != '>') return "a tag that does not end with '>'" + where();
    ++at;
    if (std::string fault = on_tag(tag); !fault.empty()) return fault + where();
  }
  return {};
}

inline bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

inline bool is_heading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

inline bool is_block(std::string_view name) {
  return is_heading(name) || one_of(name, {"p", "ul", "ol", "blockquote", "pre", "hr", "table"});
}

inline bool is_inline(std::string_view name) { return one_of(name, {"em", "strong", "del", "code", "span", "br"}); }

// Where blocks may stand: the fragment itself, a quote, a list item.
inline bool holds_blocks(std::string_view name) { return one_of(name, {"", "blockquote", "li"}); }

// Where inline elements and text may stand.
inline bool holds_inline(std::string_view name) {
  return is_heading(name) || one_of(name, {"p", "li", "th", "td", "em", "strong", "del", "span"});
}

inline bool is_language_class(std::string_view value) {
  if (!value.starts_with("language-") || value.size() == 9) return false;
  return std::all_of(value.begin() + 9, value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
           c == '-';
  });
}

inline std::string attribute_fault(const Tag& tag) {
  for (const auto& [name, value] : tag.attributes) {
    bool allowed = false;
    if (name == "class") {
      if (tag.name == "th" || tag.name == "td") allowed = one_of(value, {"align-left", "align-center", "align-right"});
      else if (tag.name == "code") allowed = is_language_class(value);
      else if (tag.name == "span") allowed = one_of(value, {"link", "image"});
      else if (tag.name == "pre") allowed = one_of(value, {"text", "continued", "text continued"});
      else if (one_of(tag.name, {"table", "ul", "ol", "li", "blockquote"})) allowed = value == "continued";
    } else if (name == "title") {
      allowed = tag.name == "span" && one_of(tag.attribute("class"), {"link", "image"});
    } else if (name == "start") {
      allowed = tag.name == "ol" && !value.empty() && value.size() <= 10 &&
                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    } else if (name == "scope") {
      allowed = tag.name == "th" && value == "col";
    }
    if (!allowed) return "<" + tag.name + "> with " + name + "=\"" + value + "\"";
  }
  return {};
}

// Whether `name` may stand inside `parent`, whose own parent is `grandparent`.
inline bool may_nest(std::string_view name, std::string_view parent, std::string_view grandparent) {
  if (name == "li") return parent == "ul" || parent == "ol";
  if (name == "thead" || name == "tbody") return parent == "table";
  if (name == "tr") return parent == "thead" || parent == "tbody";
  if (name == "th") return parent == "tr" && grandparent == "thead";
  if (name == "td") return parent == "tr" && grandparent == "tbody";
  if (name == "code" && parent == "pre") return true;
  if (is_block(name)) return holds_blocks(parent);
  if (is_inline(name)) return holds_inline(parent);
  return false;
}

}  // namespace view_html_detail

// Empty when `html` is a fragment the view may write; else what is wrong with it, and where.
inline std::string view_html_problem(std::string_view html) {
  using namespace view_html_detail;
  std::vector<std::string> open;
  const auto parent = [&](std::size_t up) -> std::string_view {
    return open.size() >= up ? std::string_view(open[open.size() - up]) : std::string_view();
  };
  std::string fault;  // of the text, which scan hands over without asking
  std::string scanned = scan(
      html,
      [&](const std::string&) {
        const std::string_view in = parent(1);
        if (fault.empty() && !holds_inline(in) && in != "pre" && in != "code")
          fault = "text inside <" + std::string(in) + ">";
      },
      [&](const Tag& tag) -> std::string {
        if (!fault.empty()) return fault;
        if (tag.end) {
          if (open.empty() || open.back() != tag.name) return "</" + tag.name + "> closes nothing open";
          open.pop_back();
          return {};
        }
        if (!is_block(tag.name) && !is_inline(tag.name) &&
            !one_of(tag.name, {"li", "thead", "tbody", "tr", "th", "td"}))
          return "<" + tag.name + ">, no tag of the view";
        if (std::string bad = attribute_fault(tag); !bad.empty()) return bad;
        if (!may_nest(tag.name, parent(1), parent(2)))
          return "<" + tag.name + "> inside <" + std::string(parent(1)) + ">";
        if (parent(1) == "code" || (parent(1) == "pre" && tag.name != "code"))
          return "<" + tag.name + "> inside <" + std::string(parent(1)) + ">";
        if (tag.name != "hr" && tag.name != "br") open.push_back(tag.name);
        return {};
      });
  if (!scanned.empty()) return scanned;
  if (fault.empty() && !open.empty()) fault = "<" + open.back() + "> left open";
  return fault;
}

// What a reader sees of `html` (a fragment view_html_problem passes), as text with a mark for
// each paragraph, heading, item, row, cell, rule or break that begins: it is the same for a
// document whether it is shown whole or cut in parts and slices, since what is opened again after
// a cut (class="continued", and a continued table's header) adds nothing.
inline std::string view_html_text(std::string_view html) {
  using namespace view_html_detail;
  std::string seen;
  std::vector<bool> skipping{false};  // inside a continued table's repeated header
  bool table_continued = false;
  bool after_pre = false;
  scan(
      html,
      [&](const std::string& text) {
        if (skipping.back()) return;
        // The HTML parser drops a newline right after <pre>.
        seen.append(after_pre && text.starts_with('\n') ? text.substr(1) : text);
        after_pre = false;
      },
      [&](const Tag& tag) -> std::string {
        after_pre = !tag.end && tag.name == "pre";
        if (tag.name == "table" && !tag.end) table_continued = tag.continued();
        if (tag.name == "thead") {
          if (tag.end) skipping.pop_back();
          else skipping.push_back(skipping.back() || table_continued);
          return {};
        }
        if (tag.end || skipping.back()) return {};
        const bool marked = is_heading(tag.name) || one_of(tag.name, {"p", "tr", "th", "td", "hr", "br"}) ||
                            (one_of(tag.name, {"li", "pre"}) && !tag.continued());
        if (marked) seen.append("<" + tag.name + ">");
        return {};
      });
  return seen;
}

}  // namespace celdor::test
