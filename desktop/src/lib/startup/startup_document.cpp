#include "lib/startup/startup_document.hpp"

#include <sys/stat.h>

#include "lib/text/utf8.hpp"

namespace celdor {

std::optional<std::string> startup_document(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string argument = argv[1];
  // A name that is not UTF-8 cannot be handed to a page unchanged; starting without a document is
  // safer than opening a different file under a converted name.
  if (!is_utf8(argument)) return std::nullopt;
  struct stat status {};
  if (stat(argument.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return argument;
}

}  // namespace celdor
