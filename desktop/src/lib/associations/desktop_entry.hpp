// The program's desktop entry: how the desktop names, shows and starts it with one document.
#pragma once

#include <string>
#include <string_view>

namespace celdor {

// The entry's eight lines for the executable at `program`, which may hold any character: it is
// quoted and escaped so that it reads back as one argument, followed by the "%f" field code.
std::string desktop_entry_text(std::string_view program);

}  // namespace celdor
