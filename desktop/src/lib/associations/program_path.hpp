// The running executable, as the desktop entry names it.
#pragma once

#include <string>

namespace celdor {

// The executable's absolute path as text (invalid UTF-8 replaced), read from the link `self`; the
// bare program name when the system cannot tell.
std::string program_path(const char* self = "/proc/self/exe");

}  // namespace celdor
