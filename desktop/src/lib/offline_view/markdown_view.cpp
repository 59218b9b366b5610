// Markdown through md4c's callbacks, into HTML of this program's own tags only: links and images
// become inert spans, raw HTML is text.
//
// A part or a slice ends where a cut is safe and enough has gone by: after a top-level block, or,
// when one block is too big, between two children of a container (quote, list, item), two body
// rows of a table or two lines of a code block. The elements still open are closed there and
// opened again, with class="continued", at the start of what follows (a table with its header).
#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/offline_view/html_text.hpp"
#include "lib/offline_view/kinds.hpp"

namespace celdor::view {
namespace {

constexpr unsigned kFlags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// An open block that a cut may have to close and open again.
struct Open {
  MD_BLOCKTYPE type;
  std::string reopen;  // its start tag after a cut (a list's number aside)
  std::string_view close;
  unsigned next = 1;  // an ordered list: the number of its next item
};

// A block cut only once it is this much past the limit: a block a little over still ends where
// it ends, only a big one is cut inside.
std::size_t with_slack(std::size_t limit, bool inside) {
  if (!inside) return limit;
  const std::size_t slack = limit / 4;
  return limit > std::numeric_limits<std::size_t>::max() - slack ? limit : limit + slack;
}

bool is_language_word(const MD_ATTRIBUTE& lang) {
  if (lang.size == 0 || lang.text == nullptr) return false;
  for (MD_SIZE i = 0; i < lang.size; ++i) {
    const char c = lang.text[i];
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
    if (!word) return false;
  }
  return true;
}

void append_attribute(std::string& out, const MD_ATTRIBUTE& attribute) {
  if (attribute.size == 0 || attribute.text == nullptr) return;
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET from = attribute.substr_offsets[i];
    const std::string_view piece(attribute.text + from, attribute.substr_offsets[i + 1] - from);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_NULLCHAR: out.append(kReplacement); break;
      case MD_TEXT_ENTITY: append_entity(out, piece); break;
      default: append_escaped(out, piece);
    }
  }
}

std::string_view align_class(const void* detail) {
  switch (static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align) {
    case MD_ALIGN_LEFT: return " class=\"align-left\"";
    case MD_ALIGN_CENTER: return " class=\"align-center\"";
    case MD_ALIGN_RIGHT: return " class=\"align-right\"";
    default: return "";
  }
}

std::string_view span_close(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_EM: return "</em>";
    case MD_SPAN_STRONG: return "</strong>";
    case MD_SPAN_CODE: return "</code>";
    case MD_SPAN_DEL: return "</del>";
    default: return "</span>";
  }
}

class Renderer {
 public:
  Renderer(std::string_view text, std::size_t index, const ViewLimits& limits)
      : text_(text), index_(index), limits_(limits) {}

  ViewPart run() {
    MD_PARSER parser{};
    parser.flags = kFlags;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      return static_cast<Renderer*>(self)->enter_block(type, detail);
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
      return static_cast<Renderer*>(self)->leave_block(type);
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
      return static_cast<Renderer*>(self)->enter_span(type, detail);
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
      return static_cast<Renderer*>(self)->leave_span(type);
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
      return static_cast<Renderer*>(self)->on_text(type, text, size);
    };
    md_parse(text_.data(), static_cast<MD_SIZE>(text_.size()), &parser, this);

    part_.total = text_.size();
    if (!part_.more) {
      // The whole text was read (or md4c gave up, out of memory: what it gave still stands whole).
      if (emitting()) {
        close_spans();
        close_open(html_);
        if (!html_.empty()) part_.slices.push_back(std::move(html_));
      }
      part_.shown_until = text_.size();
    }
    return std::move(part_);
  }

 private:
  bool emitting() const { return current_ == index_; }

  // Where the HTML goes: the table's header while it is read (a later part repeats it), else the
  // slice when this is the part asked for, else nowhere.
  std::string* out() {
    if (in_head_) return &head_;
    return emitting() ? &html_ : nullptr;
  }
  void put(std::string_view html) {
    if (std::string* o = out()) o->append(html);
  }

  // The end of the text md4c has handed over so far: its pointers point into our buffer, but for
  // a few of its own strings (a line break, indentation), which say nothing of where it is.
  void see(const MD_CHAR* text, MD_SIZE size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    if (at < begin || at - begin > text_.size() || size > text_.size() - (at - begin)) return;
    pos_ = std::max(pos_, static_cast<std::size_t>(at - begin) + size);
  }

  // A place where a cut may fall; `inside` when it is within a block rather than after one.
  void safe_point(bool inside) {
    if (!spans_.empty()) return;
    if (pos_ - part_start_ >= with_slack(limits_.part_bytes, inside)) part_cut_ = true;
    if (emitting() && html_.size() >= with_slack(limits_.slice_bytes, inside)) slice_cut_ = true;
  }

  void close_open(std::string& html) const {
    for (auto open = open_.rbegin(); open != open_.rend(); ++open) html.append(open->close);
  }

  void reopen(std::string& html) const {
    for (const Open& open : open_) {
      if (open.type != MD_BLOCK_OL) {
        html.append(open.reopen);
      } else if (open.next == 1) {
        html.append("<ol class=\"continued\">");
      } else {
        html.append("<ol start=\"").append(std::to_string(open.next)).append("\" class=\"continued\">");
      }
    }
  }

  // Before anything new: the cut a safe point asked for. False once the part asked for is whole,
  // which asks md4c to stop: there is more after it. md4c does not hear that everywhere (not
  // within a table), so whatever still comes is dropped.
  bool begin_content() {
    if (part_.more) return false;
    if (part_cut_) {
      part_cut_ = slice_cut_ = false;
      if (emitting()) {
        close_open(html_);
        part_.slices.push_back(std::move(html_));
        part_.shown_until = pos_;
        part_.more = true;
        return false;
      }
      ++current_;
      part_start_ = pos_;
      if (emitting()) reopen(html_);
    } else if (slice_cut_) {
      slice_cut_ = false;
      close_open(html_);
      part_.slices.push_back(std::move(html_));
      html_.clear();
      reopen(html_);
    }
    return true;
  }

  // A task item's box, at the start of its first paragraph or of the item itself.
  void put_task_mark() {
    if (task_mark_.empty()) return;
    put(task_mark_);
    task_mark_ = {};
  }

  // md4c may leave a span it never entered, or not leave one (an emphasis that a permissive
  // autolink took half of): spans are closed here, in order, and at the end of their block.
  void close_spans() {
    while (!spans_.empty()) {
      put(span_close(spans_.back()));
      spans_.pop_back();
    }
    images_.clear();
  }

  int enter_block(MD_BLOCKTYPE type, void* detail) {
    if (type == MD_BLOCK_DOC) return 0;
    if (!begin_content()) return 1;
    close_spans();
    if (type != MD_BLOCK_P) put_task_mark();
    Open open{type, {}, {}};
    std::string tag;
    switch (type) {
      case MD_BLOCK_QUOTE:
        tag = "<blockquote>", open.reopen = "<blockquote class=\"continued\">", open.close = "</blockquote>";
        break;
      case MD_BLOCK_UL: tag = "<ul>", open.reopen = "<ul class=\"continued\">", open.close = "</ul>"; break;
      case MD_BLOCK_OL: {
        open.next = static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start;
        tag = open.next == 1 ? "<ol>" : "<ol start=\"" + std::to_string(open.next) + "\">";
        open.close = "</ol>";
        break;
      }
      case MD_BLOCK_LI: {
        const auto* item = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
        tag = "<li>", open.reopen = "<li class=\"continued\">", open.close = "</li>";
        // ☐ or ☑, as text: no form field in a page that only shows.
        if (item->is_task) task_mark_ = item->task_mark == ' ' ? "\xE2\x98\x90 " : "\xE2\x98\x91 ";
        break;
      }
      case MD_BLOCK_HR: tag = "<hr>"; break;
      case MD_BLOCK_H: {
        const unsigned level = std::clamp(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level, 1U, 6U);
        const char digit = static_cast<char>('0' + level);
        tag = std::string("<h") + digit + '>';
        open.close = level_close_[level - 1];
        break;
      }
      case MD_BLOCK_CODE: {
        const auto& lang = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail)->lang;
        std::string code = "<code>";
        if (is_language_word(lang)) code = "<code class=\"language-" + std::string(lang.text, lang.size) + "\">";
        tag = "<pre>" + code, open.reopen = "<pre class=\"continued\">" + code, open.close = "</code></pre>";
        break;
      }
      case MD_BLOCK_TABLE: tag = "<table>", open.reopen = "<table class=\"continued\">", open.close = "</table>"; break;
      case MD_BLOCK_THEAD:
        in_head_ = true;
        head_.clear();
        tag = "<thead>", open.close = "</thead>";
        break;
      case MD_BLOCK_TBODY: tag = "<tbody>", open.reopen = tag, open.close = "</tbody>"; break;
      case MD_BLOCK_TR: tag = "<tr>", open.close = "</tr>"; break;
      case MD_BLOCK_TH: tag = "<th scope=\"col\"" + std::string(align_class(detail)) + ">", open.close = "</th>"; break;
      case MD_BLOCK_TD: tag = "<td" + std::string(align_class(detail)) + ">", open.close = "</td>"; break;
      default:  // a paragraph, or raw HTML, which the flags keep from coming, as one
        tag = "<p>", open.close = "</p>";
    }
    put(tag);
    if (type == MD_BLOCK_P) put_task_mark();
    open_.push_back(std::move(open));
    return 0;
  }

  int leave_block(MD_BLOCKTYPE left) {
    if (part_.more) return 1;
    if (left == MD_BLOCK_DOC || open_.empty()) return 0;
    // The block this closes is the one opened last, whatever md4c names.
    const MD_BLOCKTYPE type = open_.back().type;
    close_spans();
    if (type == MD_BLOCK_LI) put_task_mark();  // an empty task item
    put(open_.back().close);
    open_.pop_back();
    if (open_.empty()) {
      safe_point(false);
      return 0;
    }
    Open& parent = open_.back();
    if (type == MD_BLOCK_THEAD) {
      in_head_ = false;
      parent.reopen.append(head_);
      if (emitting()) html_.append(head_);
      return 0;
    }
    if (type == MD_BLOCK_LI && parent.type == MD_BLOCK_OL) ++parent.next;
    switch (parent.type) {
      case MD_BLOCK_QUOTE:
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
      case MD_BLOCK_LI:
      case MD_BLOCK_TBODY: safe_point(true); break;
      default: break;
    }
    return 0;
  }

  int enter_span(MD_SPANTYPE type, void* detail) {
    if (!begin_content()) return 1;
    put_task_mark();
    switch (type) {
      case MD_SPAN_EM: put("<em>"); break;
      case MD_SPAN_STRONG: put("<strong>"); break;
      case MD_SPAN_CODE: put("<code>"); break;
      case MD_SPAN_DEL: put("<del>"); break;
      case MD_SPAN_A:
      case MD_SPAN_IMG: {
        std::string* o = out();
        std::string title;
        if (o) {
          // Never an href or a src: the address is only there to be read.
          const MD_ATTRIBUTE& url = type == MD_SPAN_A ? static_cast<const MD_SPAN_A_DETAIL*>(detail)->href
                                                      : static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src;
          append_attribute(title, url);
          o->append(type == MD_SPAN_A ? "<span class=\"link\" title=\"" : "<span class=\"image\" title=\"");
          o->append(title).append("\">");
        }
        if (type == MD_SPAN_IMG) images_.emplace_back(std::move(title), o ? o->size() : std::string::npos);
        break;
      }
      default: put("<span>");
    }
    spans_.push_back(type);
    return 0;
  }

  int leave_span(MD_SPANTYPE type) {
    if (part_.more) return 1;
    if (spans_.empty() || spans_.back() != type) return 0;
    spans_.pop_back();
    if (type == MD_SPAN_IMG && !images_.empty()) {
      // An image without words shows its address.
      auto [url, mark] = std::move(images_.back());
      images_.pop_back();
      if (std::string* o = out(); o && o->size() == mark) o->append("[").append(url).append("]");
    }
    put(span_close(type));
    return 0;
  }

  int on_text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
    if (!begin_content()) return 1;
    put_task_mark();
    std::string_view piece(text, size);
    // md4c 0.4 hands each NUL over twice: as MD_TEXT_NULLCHAR, then again at the start of the
    // text after it.
    if (type != MD_TEXT_NULLCHAR && after_nul_ && piece.starts_with('\0')) piece.remove_prefix(1);
    after_nul_ = type == MD_TEXT_NULLCHAR;
    if (std::string* o = out()) {
      switch (type) {
        case MD_TEXT_NULLCHAR: o->append(kReplacement); break;
        case MD_TEXT_BR: o->append("<br>"); break;
        case MD_TEXT_SOFTBR: o->push_back('\n'); break;
        case MD_TEXT_ENTITY: append_entity(*o, piece); break;
        default: append_escaped(*o, piece);
      }
    }
    see(text, size);
    if (!open_.empty() && open_.back().type == MD_BLOCK_CODE && piece.ends_with('\n')) safe_point(true);
    return 0;
  }

  static constexpr std::string_view level_close_[6] = {"</h1>", "</h2>", "</h3>", "</h4>", "</h5>", "</h6>"};

  std::string_view text_;
  std::size_t index_;
  ViewLimits limits_;
  ViewPart part_;
  std::size_t current_ = 0;     // the part being read
  std::size_t part_start_ = 0;  // where it began in the text
  std::size_t pos_ = 0;
  bool part_cut_ = false, slice_cut_ = false;
  std::string html_;  // the slice being written
  std::string head_;  // the header of the table being read
  bool in_head_ = false;
  std::vector<Open> open_;
  std::vector<MD_SPANTYPE> spans_;
  std::vector<std::pair<std::string, std::size_t>> images_;  // address, and where its words begin
  std::string_view task_mark_;
  bool after_nul_ = false;
};

}  // namespace

ViewPart markdown_part(std::string_view text, std::size_t index, const ViewLimits& limits) {
  // md4c counts in 32 bits.
  if (text.size() > std::numeric_limits<MD_SIZE>::max()) return text_part(text, index, limits);
  return Renderer(text, index, limits).run();
}

}  // namespace celdor::view
