#include "lib/associations/desktop_database.hpp"

#include <glib.h>

namespace celdor {

void refresh_desktop_database(const std::string& applications_folder) {
  char program[] = "update-desktop-database";
  std::string folder = applications_folder;
  char* argv[] = {program, folder.data(), nullptr};
  // No output pointers: the tool writes to the program's own stdout and stderr.
  g_spawn_sync(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace celdor
