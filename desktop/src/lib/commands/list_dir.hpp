// list_dir: the names of a folder's files that end with a suffix.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace celdor {

// {path as given} and the system error text.
inline constexpr const char* kListFailed = "Lecture du dossier {} impossible : {}";

// The names (as path text) of the regular files in the folder at `path`, links followed, whose text
// ends with `ext` byte for byte. Sorted by unsigned bytes, equal names in the order read. Fails with
// kListFailed only when the folder cannot be opened.
std::expected<std::vector<std::string>, std::string> list_dir(const std::string& path, const std::string& ext);

}  // namespace celdor
