// Which document, if any, the program was started with.
#pragma once

#include <optional>
#include <string>

namespace celdor {

// The first argument after the program's name, exactly as typed, when it is valid UTF-8 and names
// an existing regular file (links followed). Later arguments are ignored.
std::optional<std::string> startup_document(int argc, char** argv);

}  // namespace celdor
