// The text functions that take bytes from outside: path text (names on disk), UTF-8 checks
// (documents, the environment, the configuration file), local paths from chooser URLs and the
// white-space trim. Each is held against GLib's own Unicode code.
#include <glib.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "check.hpp"
#include "lib/text/file_url.hpp"
#include "lib/text/path_text.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/white_space.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "unicode.hpp"

namespace {

using celdor::fuzz::expect;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Every proper prefix of a well-formed multi-byte sequence, made by encoding every scalar value.
std::unordered_set<std::string> sequence_prefixes;

// The length of the well-formed sequence at `at`, or 0: GLib decodes it, and it must encode back
// to the same bytes (no overlong form) as a scalar value (no surrogate, nothing above U+10FFFF).
std::size_t valid_length(std::string_view s, std::size_t at) {
  if (static_cast<unsigned char>(s[at]) < 0x80) return 1;
  for (std::size_t length = 2; length <= 4 && at + length <= s.size(); ++length) {
    const gunichar c = g_utf8_get_char_validated(s.data() + at, static_cast<gssize>(length));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_validate(c)) continue;
    char encoded[6];
    const int n = g_unichar_to_utf8(c, encoded);
    if (static_cast<std::size_t>(n) == length && std::memcmp(encoded, s.data() + at, length) == 0) return length;
  }
  return 0;
}

// The maximal subpart at `at`: the longest prefix of some well-formed sequence, at least one byte.
std::size_t maximal_subpart(std::string_view s, std::size_t at) {
  for (std::size_t length = 3; length > 1; --length)
    if (at + length <= s.size() && sequence_prefixes.contains(std::string(s.substr(at, length)))) return length;
  return 1;
}

void check_utf8(std::string_view bytes) {
  std::string expected_text;
  bool valid = true;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = valid_length(bytes, at);
    std::size_t prefix = 99;
    expect(celdor::utf8_sequence_length(bytes, at, prefix) == length, "sequence length");
    if (length) {
      expected_text.append(bytes.substr(at, length));
      at += length;
    } else {
      valid = false;
      expect(prefix == maximal_subpart(bytes, at), "maximal subpart");
      expected_text.append(kReplacement);
      at += prefix;
    }
  }
  expect(celdor::is_utf8(bytes) == valid, "is_utf8 agrees with the sequences");
  expect(valid == celdor::fuzz::valid_utf8(bytes), "is_utf8 agrees with GLib");

  const std::string text = celdor::path_text(bytes);
  expect(text == expected_text, "each maximal invalid subpart becomes one U+FFFD");
  expect(celdor::is_utf8(text) && celdor::path_text(text) == text, "path text is text, and stays as it is");
  if (valid) expect(text == bytes, "valid text passes unchanged");
}

void check_trim(std::string_view bytes) {
  if (!celdor::is_utf8(bytes)) return;
  const std::string_view trimmed = celdor::trim_white_space(bytes);
  const std::string_view expected = celdor::fuzz::trimmed(bytes);
  expect(trimmed.data() == expected.data() && trimmed.size() == expected.size(), "white space off both ends, only");
}

void check_file_url(std::string_view bytes) {
  const std::string url(bytes);
  const auto path = celdor::local_path_from_url(url);
  if (path) {
    expect(path->starts_with('/') && path->find('\0') == std::string::npos, "an absolute path without NUL");
    celdor::platform::GCharPtr again(g_filename_to_uri(path->c_str(), nullptr, nullptr));
    expect(again && celdor::local_path_from_url(again.get()) == *path, "the path's own URL gives it back");
  }

  // GLib's reading, where GLib takes the URL at all, is the same (GLib refuses what it would have
  // to guess at: fragments, stray '%' and escaped separators or NUL).
  if (url.find('?') == std::string::npos && url.find('\0') == std::string::npos) {
    gchar* host = nullptr;
    celdor::platform::GCharPtr glib_path(g_filename_from_uri(url.c_str(), &host, nullptr));
    celdor::platform::GCharPtr owned_host(host);
    if (glib_path && (!host || g_ascii_strcasecmp(host, "localhost") == 0))
      expect(path && *path == glib_path.get(), "the same local path as GLib");
    if (glib_path && host && g_ascii_strcasecmp(host, "localhost") != 0)
      expect(!path, "another host's file is no local path");
  }

  // Any absolute path without NUL survives the trip through its URL.
  if (bytes.starts_with('/') && bytes.find('\0') == std::string_view::npos) {
    celdor::platform::GCharPtr uri(g_filename_to_uri(url.c_str(), nullptr, nullptr));
    expect(uri && celdor::local_path_from_url(uri.get()) == url, "a path's URL gives the path back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (gunichar c = 0x80; c < 0x110000; ++c) {
    if (!g_unichar_validate(c)) continue;
    char encoded[6];
    const int n = g_unichar_to_utf8(c, encoded);
    for (int length = 1; length < n; ++length) sequence_prefixes.emplace(encoded, static_cast<std::size_t>(length));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = celdor::fuzz::as_text(data, size);
  check_utf8(bytes);
  check_trim(bytes);
  check_file_url(bytes);
  return 0;
}
