// Path text operations for pages, on '/'-separated paths, with the rules pages know from the
// common script runtimes: "." and ".." are worked out lexically, nothing is looked up on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace celdor::platform::path_ops {

bool is_absolute(std::string_view path);
// Collapses repeated separators, "." and ".."; keeps one trailing separator; "" becomes ".".
std::string normalize(std::string_view path);
// The non-empty parts joined by one separator, then normalised; no part at all gives ".".
std::string join(const std::vector<std::string>& parts);
// From the right, parts are prepended until the path is absolute (then `cwd`), then normalised
// without a trailing separator.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// The path without its last part: "/a/b/" -> "/a", "a" -> ".", "/" -> "/".
std::string dirname(std::string_view path);
// The last part, without `suffix` when it ends with it and is more than it.
std::string basename(std::string_view path, std::optional<std::string_view> suffix = std::nullopt);
// The last part's extension from its last dot: "a.tar.gz" -> ".gz"; "" for ".bashrc" and "a".
std::string extname(std::string_view path);

}  // namespace celdor::platform::path_ops
