// The path text operations pages ask for (normalize, join, resolve, dirname, basename, extname) on
// any paths, held against GLib's own lexical canonical form of file names.
#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core_services/path_ops.hpp"

namespace {

using celdor::fuzz::expect;
namespace path_ops = celdor::platform::path_ops;

// A folder deeper than any input can climb, so that a relative path's ".." never stops at the root.
std::string deep_folder;

// GLib's canonical form of `path` taken from `folder`, POSIX's special "//" root read as "/".
std::string canonical(const std::string& path, const std::string& folder) {
  const celdor::platform::GCharPtr name(g_canonicalize_filename(path.c_str(), folder.c_str()));
  std::string out = name.get();
  if (out.starts_with("//")) out.erase(0, 1);
  return out;
}

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) return out;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    out.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// No empty or "." segment, ".." only in a leading run of a relative path; "." only alone.
bool normal_form(std::string_view path) {
  if (path == "." || path == "./" || path == "/") return true;
  bool climbing = !path.starts_with('/');
  for (std::string_view segment : segments(path)) {
    if (segment.empty() || segment == ".") return false;
    if (segment == "..") {
      if (!climbing) return false;
    } else {
      climbing = false;
    }
  }
  return true;
}

void check_normalize(const std::string& path) {
  const std::string normal = path_ops::normalize(path);
  expect(normal_form(normal), "a normal form");
  expect(path_ops::normalize(normal) == normal, "normalising twice is normalising once");
  expect(path_ops::is_absolute(normal) == path_ops::is_absolute(path), "absolute stays absolute");
  if (normal != "/") expect(normal.ends_with('/') == path.ends_with('/'), "a trailing separator is kept");
  expect(canonical(normal, deep_folder) == canonical(path, deep_folder), "the same file as GLib reads it");
}

void check_join_and_resolve(const std::vector<std::string>& parts) {
  std::string joined;  // empty parts add nothing, not even a separator
  for (const auto& part : parts)
    if (!part.empty()) joined += (joined.empty() ? "" : "/") + part;
  const std::string join = path_ops::join(parts);
  expect(normal_form(join), "a joined path is in normal form");
  expect(canonical(join, deep_folder) == canonical(joined, deep_folder), "the parts one after the other");

  // Resolving is reading each part from where the previous ones led, starting in the folder.
  std::string where = "/work/current";
  for (const auto& part : parts) where = canonical(part, where);
  expect(path_ops::resolve(parts, "/work/current") == where, "resolving as GLib reads each part in turn");
}

void check_parts(const std::string& path) {
  const std::string folder = path_ops::dirname(path), base = path_ops::basename(path), ext = path_ops::extname(path);
  expect(base.find('/') == std::string::npos, "a name holds no separator");
  expect(!folder.empty() && (folder == "/" || !folder.ends_with('/')), "a folder, without a trailing separator");
  if (!base.empty())
    expect(canonical(folder + "/" + base, deep_folder) == canonical(path, deep_folder),
           "the folder and the name make the path");
  expect(base.ends_with(ext), "the extension ends the name");
  if (!ext.empty())
    expect(ext.starts_with('.') && ext.find('.', 1) == std::string::npos && ext != base, "one dot, not the whole name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int i = 0; i < 4096; ++i) deep_folder += "/d";
  return 0;
}

// The input split at each NUL is the list of parts; the first is also the path taken apart.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = celdor::fuzz::as_text(data, size);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = bytes.find('\0', start);
    parts.emplace_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  check_normalize(parts.front());
  check_parts(parts.front());
  check_join_and_resolve(parts);
  return 0;
}
