#include "lib/associations/registration.hpp"

#include "lib/associations/associated_types.hpp"

namespace celdor {

std::string with_registration(std::string list) {
  if (list.find(kDesktopEntryName) != std::string::npos) return list;

  // The leading line feed ends a last line that has none, or leaves one empty line.
  list += "\n[Default Applications]\n";
  for (const auto& type : kAssociatedTypes)
    list.append(type.mime_type).append("=").append(kDesktopEntryName).append("\n");
  return list;
}

}  // namespace celdor
