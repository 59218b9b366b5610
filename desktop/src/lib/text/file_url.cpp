/*
 * Cuts a file URL down to its path (scheme, fragment, query, host), then decodes the percent
 * escapes. The order matters: because cutting comes first, an encoded "%23" or "%3F" stays in the
 * name as '#' or '?' instead of ending it.
 */
#include "lib/text/file_url.hpp"

#include <algorithm>
#include <cctype>

namespace celdor {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> local_path_from_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || !equals_ignoring_case(url.substr(0, colon), "file")) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  // The fragment goes first, since a '?' after '#' belongs to it. Without a '#', find gives npos
  // and substr keeps everything.
  rest = rest.substr(0, rest.find('#'));
  rest = rest.substr(0, rest.find('?'));

  std::string_view path = rest;
  if (rest.starts_with("//")) {
    const auto slash = rest.find('/', 2);
    // With "//localhost/tmp/a" the slash is at 11, so the host is the 9 characters from 2 and the
    // path "/tmp/a". "file:/tmp/a" has no host part and skips this block.
    const std::string_view host = rest.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    if (!host.empty() && !equals_ignoring_case(host, "localhost")) return std::nullopt;
    path = slash == std::string_view::npos ? "/" : rest.substr(slash);
  }
  if (!path.starts_with('/')) return std::nullopt;

  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A '%' without two hex digits after it stays as it is.
    const int high = path[i] == '%' && i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
    // "%41" gives 4 * 16 + 1 = 65, 'A'. Decoded bytes are not scanned again: "%2541" becomes
    // "%41".
    const int low = high >= 0 ? hex_value(path[i + 2]) : -1;
    if (low >= 0) {
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

}  // namespace celdor
