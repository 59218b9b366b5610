// What the program registers with the desktop: its document types, in registration order, and the
// name of its desktop entry.
#pragma once

#include <array>
#include <string_view>

namespace celdor {

struct AssociatedType {
  std::string_view extension;
  // What the shared MIME-info database calls files with that extension; a made-up type such as
  // text/md would be registered but never matched by a file manager.
  std::string_view mime_type;
};

inline constexpr std::array kAssociatedTypes{
    AssociatedType{"md", "text/markdown"},
    AssociatedType{"txt", "text/plain"},
};

// The desktop entry's file name, also what the default-application list names.
inline constexpr std::string_view kDesktopEntryName = "kelvanto-celdor.desktop";

}  // namespace celdor
