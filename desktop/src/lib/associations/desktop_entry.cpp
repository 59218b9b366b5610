#include "lib/associations/desktop_entry.hpp"

#include "lib/associations/associated_types.hpp"

namespace celdor {
namespace {

// Characters that make an Exec argument need quotes. Form feed and vertical tab are not reserved,
// but key-file readers strip them from the start of a value, so a program named so keeps them only
// inside quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`\f\v";

// One Exec argument, with every literal % doubled so that "%f" stays the only field code.
std::string exec_argument(std::string_view argument) {
  const bool quoted = argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  for (const char c : argument) {
    if (c == '%') out += '%';
    else if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

// Readers undo these escapes before they look at the quotes, so the backslashes that quoting adds
// are escaped too.
std::string string_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktop_entry_text(std::string_view program) {
  std::string mime_types;
  for (const auto& type : kAssociatedTypes) mime_types.append(type.mime_type).append(";");

  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Kelvanto Celdor\n"
             "Exec=") +
         string_value(exec_argument(program) + " %f") +
         "\n"
         "MimeType=" +
         mime_types +
         "\n"
         "Terminal=false\n"
         "Categories=Utility;Spreadsheet;\n"
         "Icon=kelvanto-celdor\n";
}

}  // namespace celdor
