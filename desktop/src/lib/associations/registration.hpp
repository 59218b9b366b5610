// The program's lines in the user's default-application list (mimeapps.list).
#pragma once

#include <string>

namespace celdor {

// `list` with the program's "[Default Applications]" group appended, or unchanged when the entry's
// name already appears anywhere in it. The existing text is never parsed or touched.
std::string with_registration(std::string list);

}  // namespace celdor
