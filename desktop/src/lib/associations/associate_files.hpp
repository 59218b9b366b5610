// associate_files: makes the program the user's default application for its document types, through
// its desktop entry and the user's default-application list.
#pragma once

#include <expected>
#include <string>

namespace celdor {

// Writes ~/.local/share/applications/kelvanto-celdor.desktop, registers it in ~/.config/mimeapps.list
// unless it is named there already, and refreshes the desktop's cache. Answers the French success
// message naming the entry, or the French message of the first step that failed; what earlier steps
// wrote stays.
std::expected<std::string, std::string> associate_files();

}  // namespace celdor
