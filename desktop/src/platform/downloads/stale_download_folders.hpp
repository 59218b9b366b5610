// What a download's private folders leave behind when the program could not remove them (a
// crash, a kill): removed at the next start, in the folders the program has downloaded to.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace celdor::platform {

// Removes, in each of `folders`, the private download folders (the exact name pattern, a real
// folder of this user) that no running instance holds (their lock is free) and that are older
// than `min_age`: what they hold (files and links only) goes with them. Returns those removed.
std::vector<std::string> remove_stale_download_folders(const std::vector<std::string>& folders,
                                                       std::chrono::seconds min_age = std::chrono::seconds(60));

// The folders the program has downloaded to, as listed in `list_file`, one a line.
std::vector<std::string> remembered_download_folders(const std::string& list_file);
// Adds `folder` to that list (the most recent few are kept).
void remember_download_folder(const std::string& list_file, const std::string& folder);

}  // namespace celdor::platform
