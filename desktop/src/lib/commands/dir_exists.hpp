// dir_exists: whether a path names a folder.
#pragma once

#include <string>

namespace celdor {

// True when `path`, links followed, is a folder; false for anything else, errors included.
bool dir_exists(const std::string& path);

}  // namespace celdor
