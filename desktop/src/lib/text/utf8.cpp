/*
 * Checks UTF-8 by sequence. is_utf8 runs quickly over ASCII, hands any other lead byte to
 * utf8_sequence_length and stops at the first ill-formed sequence.
 */
#include "lib/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace celdor {

std::size_t utf8_sequence_length(std::string_view s, std::size_t at, std::size_t& valid_prefix) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads without a bounds check: `at` must be less than the size.
  const unsigned char lead = byte(at);
  valid_prefix = 1;
  if (lead < 0x80) return 1;

  std::size_t length;
  // Narrowed for four leads: A0 after E0 and 90 after F0 keep out overlong forms, 9F after ED
  // surrogates, 8F after F4 values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // One branch per row of the table of well-formed sequences, alike or not.
  // NOLINTBEGIN(bugprone-branch-clone)
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xEE && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else return 0;
  // NOLINTEND(bugprone-branch-clone)

  for (std::size_t i = 1; i < length; ++i) {
    // Text that ends too early fails, with the bytes accepted so far counted: F0 9F at the end
    // returns 0 with a prefix of 2.
    if (at + i >= s.size()) return 0;
    const unsigned char c = byte(at + i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    valid_prefix = i + 1;
  }
  return length;
}

bool is_utf8(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* p = begin;
  const auto* end = p + bytes.size();
  while (p < end) {
    // Documents are mostly ASCII: skip it eight bytes at a time.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      // Tests the top bit of all eight bytes at once, so byte order does not matter. memcpy is
      // used because p may be unaligned.
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t prefix = 0;
    const std::size_t length = utf8_sequence_length(bytes, static_cast<std::size_t>(p - begin), prefix);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

}  // namespace celdor
