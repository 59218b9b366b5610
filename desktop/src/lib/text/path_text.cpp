/*
 * Walks the bytes one sequence at a time, copying the well-formed ones and replacing the others.
 */
#include "lib/text/path_text.hpp"

#include "lib/text/utf8.hpp"

namespace celdor {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string path_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t prefix = 0;
    if (std::size_t length = utf8_sequence_length(bytes, at, prefix)) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      // The prefix is at least 1, so the loop advances. E2 82 41 gives one replacement, then 'A'.
      at += prefix;
    }
  }
  return out;
}

}  // namespace celdor
