// The program's own messages are fixed texts with {} placeholders, filled in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace celdor::platform {

// `text` with each {} replaced by the next of `values`; placeholders beyond them stay as they are.
inline std::string fill_text(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "{}" && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace celdor::platform
