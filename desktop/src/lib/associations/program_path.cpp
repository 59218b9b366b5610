#include "lib/associations/program_path.hpp"

#include <unistd.h>

#include "lib/text/path_text.hpp"

namespace celdor {

std::string program_path(const char* self) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(self, target.data(), target.size());
    if (n < 0) return "kelvanto-celdor";
    // A full buffer may have cut the path short.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return path_text(target);
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace celdor
