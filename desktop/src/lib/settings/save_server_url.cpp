#include "lib/settings/save_server_url.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "lib/associations/file_access.hpp"
#include "lib/commands/server_url.hpp"
#include "lib/files/folders.hpp"
#include "lib/files/whole_file_write.hpp"
#include "lib/settings/user_config.hpp"
#include "lib/text/message.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/white_space.hpp"
#include "platform/acl/origin.hpp"
#include "platform/core/strict_json.hpp"

namespace celdor {
namespace {

constexpr std::string_view kNotAnAddress =
    "Adresse non valide : {} (une adresse complète en http:// ou https:// est attendue)";
constexpr std::string_view kNoHome = "HOME introuvable";
constexpr std::string_view kUnreadable = "Lecture impossible de {} : {}";
constexpr std::string_view kNotAnObject = "Le fichier {} n'est pas un objet JSON : il n'a pas été modifié";
constexpr std::string_view kFolderFailed = "Création impossible du dossier {} : {}";
constexpr std::string_view kWriteFailed = "Enregistrement impossible dans {} : {}";

// An absolute http or https address with a host, as the start page would go to: one that has a
// web origin, and no control character that the file would keep.
bool is_server_address(const std::string& text) {
  return is_utf8(text) && text.find_first_of(std::string_view("\0\r\n\t", 4)) == std::string::npos &&
         platform::web_origin(text).has_value();
}

}  // namespace

std::expected<std::string, std::string> save_server_url(std::string_view url) {
  const std::string address(trim_white_space(url));
  if (!is_server_address(address)) return std::unexpected(fill_message(kNotAnAddress, {address}));

  const char* home = std::getenv("HOME");
  if (!home || !*home || !is_utf8(home)) return std::unexpected(std::string(kNoHome));
  const std::string path = config_file_path(home);

  auto text = read_text_or_empty(path);
  if (!text) return std::unexpected(fill_message(kUnreadable, {path, text.error()}));
  // In the order the user wrote them.
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  if (!trim_white_space(*text).empty()) {
    auto written = platform::read_strict_json<nlohmann::ordered_json>(*text);
    if (!written || !written->is_object()) return std::unexpected(fill_message(kNotAnObject, {path}));
    config = std::move(*written);
  }
  config["server_url"] = address;

  const std::string folder = path.substr(0, path.rfind('/'));
  if (auto made = create_folders(folder); !made)
    return std::unexpected(fill_message(kFolderFailed, {folder, made.error()}));
  // Never in place: a config file cut short by a crash would lose the user's other settings.
  if (auto written = write_whole_file(path, config.dump(2) + "\n", InPlace::never); !written)
    return std::unexpected(fill_message(kWriteFailed, {path, written.error()}));
  return address;
}

std::expected<std::string, std::string> use_server_url_for_this_run(std::string_view url) {
  std::string address(trim_white_space(url));
  if (!is_server_address(address)) return std::unexpected(fill_message(kNotAnAddress, {address}));
  set_server_url_for_this_run(address);
  return address;
}

}  // namespace celdor
