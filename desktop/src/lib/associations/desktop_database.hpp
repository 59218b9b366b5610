// Asking the desktop to refresh its cache of desktop entries.
#pragma once

#include <string>

namespace celdor {

// Runs update-desktop-database, found through PATH, on `applications_folder` with this process's
// standard streams, and waits for it. Whether it could start and how it ended make no difference.
void refresh_desktop_database(const std::string& applications_folder);

}  // namespace celdor
