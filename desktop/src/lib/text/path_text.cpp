#include "lib/text/path_text.hpp"

namespace celdor {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `at`, or 0 when invalid; `valid_prefix` receives the
// length of its longest prefix that could still begin a valid sequence (the maximal subpart).
std::size_t valid_sequence(std::string_view s, std::size_t at, std::size_t& valid_prefix) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  valid_prefix = 1;
  if (lead < 0x80) return 1;

  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xEE && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else return 0;

  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const unsigned char c = byte(at + i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    valid_prefix = i + 1;
  }
  return length;
}

}  // namespace

std::string path_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t prefix = 0;
    if (std::size_t length = valid_sequence(bytes, at, prefix)) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += prefix;
    }
  }
  return out;
}

}  // namespace celdor
