// The permission layer's wildcard patterns ('*' for any run of characters), which admit page
// addresses, matched against any text: held against a plain table of every prefix pair, and
// against GLib's pattern specs where GLib reads the same language (UTF-8, no '?').
#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "platform/acl/glob.hpp"

namespace {

using celdor::fuzz::expect;

// matches[j]: the pattern read so far matches the text's first j bytes.
bool table_match(std::string_view pattern, std::string_view text) {
  std::vector<char> matches(text.size() + 1, 0);
  matches[0] = 1;
  for (const char p : pattern) {
    std::vector<char> next(text.size() + 1, 0);
    for (std::size_t j = 0; j <= text.size(); ++j) {
      if (p == '*') next[j] = matches[j] || (j > 0 && next[j - 1]);
      else next[j] = j > 0 && matches[j - 1] && text[j - 1] == p;
    }
    matches.swap(next);
  }
  return matches[text.size()];
}

}  // namespace

// The input up to its first NUL is the pattern, the rest the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = celdor::fuzz::as_text(data, size);
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view pattern = bytes.substr(0, nul), text = bytes.substr(nul + 1);
  const bool matched = celdor::platform::glob_match(pattern, text);
  expect(matched == table_match(pattern, text), "the same answer as the table");
  if (pattern.find('*') == std::string_view::npos)
    expect(matched == (pattern == text), "without '*', equal texts only");

  const bool glib_reads_it = pattern.find('?') == std::string_view::npos && text.find('\0') == std::string_view::npos &&
                             g_utf8_validate(pattern.data(), static_cast<gssize>(pattern.size()), nullptr) &&
                             g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  if (glib_reads_it)
    expect(matched == g_pattern_match_simple(std::string(pattern).c_str(), std::string(text).c_str()),
           "the same answer as GLib");
  return 0;
}
