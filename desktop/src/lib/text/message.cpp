/*
 * Fills the pattern in one pass from left to right. Inserted values are not searched, so a path
 * that contains "{}" comes out unchanged.
 */
#include "lib/text/message.hpp"

namespace celdor {

std::string fill_message(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::size_t size = pattern.size();
  for (auto value : values) size += value.size();
  std::string out;
  out.reserve(size);
  auto next = values.begin();
  for (std::size_t at = 0;;) {
    const std::size_t hole = pattern.find("{}", at);
    // Holes left over stay as "{}", and values left over are dropped.
    if (hole == std::string_view::npos || next == values.end()) {
      out.append(pattern.substr(at));
      return out;
    }
    out.append(pattern.substr(at, hole - at)).append(*next++);
    at = hole + 2;
  }
}

}  // namespace celdor
