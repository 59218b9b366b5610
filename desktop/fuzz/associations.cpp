// The registration's texts from outside bytes: the user's default-application list as it was
// before (any bytes), and the desktop entry for an executable at any path.
#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "lib/associations/desktop_entry.hpp"
#include "lib/associations/registration.hpp"
#include "lib/text/path_text.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "unicode.hpp"

namespace {

using celdor::fuzz::expect;
using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;

constexpr std::string_view kMarker = "kelvanto-celdor.desktop";
constexpr std::string_view kBlock =
    "\n"
    "[Default Applications]\n"
    "text/markdown=kelvanto-celdor.desktop\n"
    "text/plain=kelvanto-celdor.desktop\n";

KeyFile load(std::string_view text) {
  KeyFile keys(g_key_file_new(), g_key_file_unref);
  if (!g_key_file_load_from_data(keys.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) keys.reset();
  return keys;
}

std::string string_value(GKeyFile* keys, const char* group, const char* key) {
  celdor::platform::GCharPtr value(g_key_file_get_string(keys, group, key, nullptr));
  return value ? value.get() : "<none>";
}

void check_list(std::string_view before) {
  const std::string after = celdor::with_registration(std::string(before));
  const bool registered = before.find(kMarker) != std::string_view::npos;
  expect(after == (registered ? std::string(before) : std::string(before) + std::string(kBlock)),
         "the old text byte for byte, then the block unless the name was there");
  expect(celdor::with_registration(after) == after, "registering twice is registering once");

  // Where the old list was one a desktop can read, the new one still is, and a reader finds the
  // program as the default for both types (a later line for the same type wins).
  if (registered || !celdor::fuzz::valid_utf8(before)) return;
  if (!load(before)) return;
  const KeyFile keys = load(after);
  expect(keys != nullptr, "a readable list stays readable");
  for (const char* type : {"text/markdown", "text/plain"})
    expect(string_value(keys.get(), "Default Applications", type) == kMarker, "the program is the default");
}

// Expands the field codes of one parsed Exec argument: "%%" is "%"; any other is reported.
std::string expand(std::string_view argument, bool& other_code) {
  std::string out;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '%') {
      out += argument[i];
      continue;
    }
    if (i + 1 < argument.size() && argument[i + 1] == '%') out += '%';
    else other_code = true;
    ++i;
  }
  return out;
}

void check_entry(std::string_view bytes) {
  // Paths hold no NUL and are never empty; path_text is how the program's own path becomes text.
  if (bytes.empty() || bytes.find('\0') != std::string_view::npos) return;
  const std::string program = celdor::path_text(bytes);
  const std::string entry = celdor::desktop_entry_text(program);

  std::vector<std::string> lines;
  for (std::size_t at = 0; at < entry.size();) {
    const auto end = entry.find('\n', at);
    expect(end != std::string::npos, "every line ends with a line feed");
    lines.push_back(entry.substr(at, end - at));
    at = end + 1;
  }
  expect(lines.size() == 8 && lines[3].starts_with("Exec="), "eight lines, the fourth the command");

  const KeyFile keys = load(entry);
  expect(keys != nullptr, "a desktop reads the entry");
  const std::string exec = string_value(keys.get(), "Desktop Entry", "Exec");
  gint argc = 0;
  gchar** argv = nullptr;
  expect(g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr), "the command splits into arguments");
  std::unique_ptr<gchar*, decltype(&g_strfreev)> owned(argv, g_strfreev);
  expect(argc == 2 && std::string_view(argv[1]) == "%f", "the program, then the one file");
  bool other_code = false;
  expect(expand(argv[0], other_code) == program && !other_code, "the program reads back as itself");
}

}  // namespace

// The first byte says which text the rest is for: even, the list; odd, the program's path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = celdor::fuzz::as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) check_list(rest);
  else check_entry(rest);
  return 0;
}
