/*
 * Works on path text alone, without touching the disk. normalize and resolve both rely on
 * collapse, which drops the leading and trailing separators, so each of them puts back what its
 * result needs; join goes through normalize. dirname and basename instead trim trailing separators
 * and cut at the last one, leaving "." and ".." as they stand, and extname builds on basename.
 */
#include "platform/core_services/path_ops.hpp"

namespace celdor::platform::path_ops {
namespace {

// The segments without "", "." and the ".." that cancel a segment before them; leading ".." stay
// only where the path may climb above its start.
std::string collapse(std::string_view path, bool allow_above_start) {
  // The views point into `path` and are used as a stack: "a/b/../../../c" pops b, then a, and the
  // third ".." is kept or dropped, giving "../c" or "c".
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (allow_above_start) kept.push_back(segment);
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : kept) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// Stops at one character, so "///" becomes "/" and the root is not lost.
std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.ends_with('/');
  std::string out = collapse(path, !absolute);
  // Everything cancelled out: "/.." gives "/", "a/../" gives "./" and "a/.." gives ".".
  if (out.empty()) return absolute ? "/" : trailing ? "./" : ".";
  if (trailing) out += '/';
  return absolute ? "/" + out : out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // Doubled separators are harmless, since normalize collapses them: "/a" and "/b" give "/a/b".
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  // With "/a", "b", "..", "c" this builds "c/", "../c/", "b/../c/", then "/a/b/../c/" and stops;
  // the result is "/a/c". Parts left of an absolute one are ignored.
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = *it + "/" + resolved;
    absolute = is_absolute(*it);
  }
  if (!absolute) {
    resolved = std::string(cwd) + "/" + resolved;
    absolute = is_absolute(cwd);
  }
  const std::string out = collapse(resolved, !absolute);
  if (absolute) return "/" + out;
  return out.empty() ? "." : out;
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = without_trailing_separators(path);
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Steps back over a run of separators, so "a//b" gives "a"; reaching 0 means the parent is the
  // root.
  std::size_t end = slash;
  while (end > 0 && trimmed[end - 1] == '/') --end;
  return end == 0 ? "/" : std::string(trimmed.substr(0, end));
}

std::string basename(std::string_view path, std::optional<std::string_view> suffix) {
  const std::string_view trimmed = without_trailing_separators(path);
  if (trimmed == "/") return "";
  // Without a separator rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
  std::string_view base = trimmed.substr(trimmed.rfind('/') + 1);
  if (suffix && !suffix->empty() && base != *suffix && base.ends_with(*suffix)) base.remove_suffix(suffix->size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const std::size_t dot = base.rfind('.');
  // A dot in first place marks a hidden name, not an extension; ".." needs its own test because
  // its last dot is at index 1.
  if (dot == std::string::npos || dot == 0 || base == "..") return "";
  return base.substr(dot);
}

}  // namespace celdor::platform::path_ops
