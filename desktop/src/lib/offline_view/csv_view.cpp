// CSV through libcsv, lenient: the first record is the header row, every other a body row, each
// row as wide as the widest seen so far. Each slice is a table of its own that repeats the header.
#include <csv.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lib/offline_view/html_text.hpp"
#include "lib/offline_view/kinds.hpp"

namespace celdor::view {
namespace {

// At most this much is fed to libcsv at once when no line ends sooner.
constexpr std::size_t kFeedBytes = std::size_t{64} << 10;

class Reader {
 public:
  Reader(std::string_view text, std::size_t index, const ViewLimits& limits)
      : text_(text), index_(index), limits_(limits) {}

  ViewPart run() {
    part_.total = text_.size();
    csv_parser parser{};
    if (csv_init(&parser, 0) != 0) return finish();
    // Each piece ends at the first CR or LF: a record that ends while a piece is read ends there,
    // which is how a record's place in the text is known.
    for (std::size_t at = 0; at < text_.size() && !done_;) {
      std::size_t end = at;
      const std::size_t last = std::min(text_.size(), at + kFeedBytes);
      while (end < last && text_[end] != '\n' && text_[end] != '\r') ++end;
      end = std::min(end + 1, text_.size());
      piece_end_ = end;
      if (csv_parse(&parser, text_.data() + at, end - at, on_field, on_record, this) != end - at) break;
      at = end;
    }
    if (!done_) csv_fini(&parser, on_field, on_record, this);
    csv_free(&parser);
    return finish();
  }

 private:
  bool emitting() const { return current_ == index_; }

  static void on_field(void* data, std::size_t size, void* self) {
    auto& reader = *static_cast<Reader*>(self);
    if (!reader.begin_record()) return;
    ++reader.fields_;
    // Only the header and the rows of the part asked for are written out.
    if (reader.records_ != 0 && !reader.emitting()) return;
    std::string cell;
    if (data) append_escaped_lines(cell, {static_cast<const char*>(data), size});
    reader.row_.push_back(std::move(cell));
  }

  static void on_record(int, void* self) { static_cast<Reader*>(self)->record(); }

  // Before a record's first field: the cut the last record asked for. False once the part asked
  // for is whole: there is more after it.
  bool begin_record() {
    if (done_) return false;
    if (!part_cut_) return true;
    part_cut_ = false;
    if (emitting()) {
      end_slice();
      part_.shown_until = last_end_;
      part_.more = true;
      done_ = true;
      return false;
    }
    ++current_;
    part_start_ = last_end_;
    return true;
  }

  void record() {
    if (!begin_record()) return;
    widest_ = std::max(widest_, fields_);
    fields_ = 0;
    if (records_ == 0) header_ = std::move(row_);
    if (emitting()) {
      if (html_.empty()) open_table();
      if (records_ != 0) write_row("<td>", "</td>", row_);
      if (html_.size() >= limits_.slice_bytes) end_slice();
    }
    row_.clear();
    ++records_;
    last_end_ = piece_end_;
    if (last_end_ - part_start_ >= limits_.part_bytes) part_cut_ = true;
  }

  void write_row(std::string_view open, std::string_view close, const std::vector<std::string>& cells) {
    html_.append("<tr>");
    for (std::size_t i = 0; i < std::max(widest_, cells.size()); ++i) {
      html_.append(open);
      if (i < cells.size()) html_.append(cells[i]);
      html_.append(close);
    }
    html_.append("</tr>");
  }

  void open_table() {
    // The document's first table is the header's own; any later one continues it.
    html_.append(records_ == 0 ? "<table><thead>" : "<table class=\"continued\"><thead>");
    write_row("<th scope=\"col\">", "</th>", header_);
    html_.append("</thead><tbody>");
  }

  void end_slice() {
    if (html_.empty()) return;
    html_.append("</tbody></table>");
    part_.slices.push_back(std::move(html_));
    html_.clear();
  }

  ViewPart finish() {
    if (!part_.more) {
      if (emitting()) end_slice();
      part_.shown_until = text_.size();
    }
    return std::move(part_);
  }

  std::string_view text_;
  std::size_t index_;
  ViewLimits limits_;
  ViewPart part_;
  std::size_t current_ = 0;     // the part being read
  std::size_t part_start_ = 0;  // where it began in the text
  std::size_t piece_end_ = 0;   // the end of the piece libcsv is reading
  std::size_t last_end_ = 0;    // the end of the last record
  bool part_cut_ = false;
  bool done_ = false;  // the part asked for is whole
  std::size_t records_ = 0, fields_ = 0, widest_ = 0;
  std::vector<std::string> header_, row_;
  std::string html_;
};

}  // namespace

ViewPart csv_part(std::string_view text, std::size_t index, const ViewLimits& limits) {
  return Reader(text, index, limits).run();
}

}  // namespace celdor::view
