/*
 * Works out the editor's address by asking its sources in turn until one gives a value that is not
 * empty. Only the address for this run is kept in memory, behind a mutex; the variable and the
 * config file are read again on each call that gets as far as them. get_server_url and
 * describe_server_url share chosen_url, so both follow the same precedence.
 */
#include "lib/commands/server_url.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include "lib/build_settings.hpp"
#include "lib/settings/user_config.hpp"
#include "lib/text/utf8.hpp"
#include "lib/text/white_space.hpp"

namespace celdor {
namespace {

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // A value of white space alone counts as absent, so the next source gets its turn.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> from_environment() {
  const char* value = std::getenv("KELVANTO_SERVER_URL");
  if (!value || !is_utf8(value)) return std::nullopt;
  return non_empty_trimmed(value);
}

std::mutex run_url_mutex;
std::string run_url;  // guarded by run_url_mutex

std::optional<std::string> for_this_run() {
  const std::scoped_lock lock(run_url_mutex);
  // Copied while the lock is held, so a later set cannot change the string the caller has.
  return run_url.empty() ? std::nullopt : std::optional(run_url);
}

std::optional<std::string> from_config_file() {
  const auto config = read_user_config();
  if (!config) return std::nullopt;
  auto member = config->find("server_url");
  // A member of another type, such as the number 8080, is passed over like a missing one.
  if (member == config->end() || !member->is_string()) return std::nullopt;
  return non_empty_trimmed(member->get_ref<const std::string&>());
}

// The address in force and where it comes from, in order of precedence.
std::pair<std::string, const char*> chosen_url() {
  if (auto url = for_this_run()) return {std::move(*url), "run"};
  if (auto url = from_environment()) return {std::move(*url), "variable"};
  if (auto url = from_config_file()) return {std::move(*url), "file"};
  return {std::string(kDefaultServerUrl), "default"};
}

}  // namespace

std::string get_server_url() { return chosen_url().first; }

void set_server_url_for_this_run(std::string url) {
  const std::scoped_lock lock(run_url_mutex);
  run_url = std::move(url);
}

ServerUrlChoice describe_server_url() {
  auto [url, source] = chosen_url();
  const char* home = std::getenv("HOME");
  return {std::move(url), source, home && is_utf8(home) ? config_file_path(home) : std::string()};
}

}  // namespace celdor
