// Making folders for the files the program writes.
#pragma once

#include <expected>
#include <string>

namespace celdor {

// The folder with all its missing parents; an existing folder is no error. The error is the
// system error text.
std::expected<void, std::string> create_folders(const std::string& path);

}  // namespace celdor
