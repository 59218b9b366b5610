/*
 * Writes a desktop entry for the running executable, then names that entry in the user's
 * default-application list, then refreshes the desktop's cache. The steps run in that order and
 * the first failure returns its own message, so the list is not touched unless the entry was
 * written.
 */
#include "lib/associations/associate_files.hpp"

#include <cstdlib>
#include <string_view>

#include "lib/associations/associated_types.hpp"
#include "lib/associations/desktop_database.hpp"
#include "lib/associations/desktop_entry.hpp"
#include "lib/associations/file_access.hpp"
#include "lib/associations/program_path.hpp"
#include "lib/associations/registration.hpp"
#include "lib/files/folders.hpp"
#include "lib/files/whole_file_write.hpp"
#include "lib/text/message.hpp"
#include "lib/text/utf8.hpp"

namespace celdor {
namespace {

constexpr std::string_view kCreated = "Associations créées : {} (relancez le gestionnaire de fichiers)";
constexpr std::string_view kNoHome = "HOME introuvable";
constexpr std::string_view kFolderFailed = "mkdir: {}";
constexpr std::string_view kEntryWriteFailed = "écriture .desktop : {}";
// Takes the list's path first, then the error.
constexpr std::string_view kListReadFailed = "lecture mimeapps : {} : {}";
constexpr std::string_view kListWriteFailed = "écriture mimeapps : {}";

// An empty home leaves the place relative to the working directory.
std::string in_home(std::string_view home, std::string_view relative) {
  // "/home/a" and ".config" give "/home/a/.config", while "/" gives "/.config" without a doubled
  // separator.
  std::string path(home);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path.append(relative);
}

}  // namespace

std::expected<std::string, std::string> associate_files() {
  const std::string entry = desktop_entry_text(program_path());

  const char* home = std::getenv("HOME");
  // An unset HOME is refused, but an empty one passes and leads to relative places.
  if (!home || !is_utf8(home)) return std::unexpected(std::string(kNoHome));
  const std::string applications = in_home(home, ".local/share/applications");
  const std::string entry_file = applications + "/" + std::string(kDesktopEntryName);
  const std::string config = in_home(home, ".config");
  const std::string list_file = config + "/mimeapps.list";

  if (auto made = create_folders(applications); !made)
    return std::unexpected(fill_message(kFolderFailed, {made.error()}));
  // Replaced whole: a write cut short must not leave a broken entry where a working one was.
  if (auto written = write_whole_file(entry_file, entry, InPlace::never); !written)
    return std::unexpected(fill_message(kEntryWriteFailed, {written.error()}));

  // A list that cannot be read is left alone: replacing it would lose the user's other defaults.
  auto list = read_text_or_empty(list_file);
  // A missing list reads as empty text, so a first registration does not stop here.
  if (!list) return std::unexpected(fill_message(kListReadFailed, {list_file, list.error()}));
  if (auto made = create_folders(config); !made) return std::unexpected(fill_message(kFolderFailed, {made.error()}));
  // A list that already names the entry comes back from with_registration unchanged and is written
  // again as it was.
  if (auto written = write_whole_file(list_file, with_registration(std::move(*list)), InPlace::never); !written)
    return std::unexpected(fill_message(kListWriteFailed, {written.error()}));

  // Reports nothing back, so a refresh that fails still ends in the success message.
  refresh_desktop_database(applications);
  return fill_message(kCreated, {entry_file});
}

}  // namespace celdor
