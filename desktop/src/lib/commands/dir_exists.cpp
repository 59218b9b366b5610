/*
 * Asks stat about the path, after refusing one that it would cut short.
 */
#include "lib/commands/dir_exists.hpp"

#include <sys/stat.h>

namespace celdor {

bool dir_exists(const std::string& path) {
  // The C string would end at the NUL, so only the part before it would be tested.
  if (path.find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace celdor
