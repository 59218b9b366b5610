// get_server_url with any value of KELVANTO_SERVER_URL and any configuration file, and the
// configuration file's place for any HOME.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "check.hpp"
#include "lib/build_settings.hpp"
#include "lib/commands/server_url.hpp"
#include "lib/settings/user_config.hpp"
#include "unicode.hpp"

namespace {

using celdor::fuzz::expect;
namespace fs = std::filesystem;

// Set once at start-up and shared by every run. Each run rewrites or removes the one configuration
// file below it, so no run reads a file left by an earlier one.
fs::path home;

// What the address should be, worked out from the sources by other means than the program's.
std::string expected_address(const char* environment, const std::string* file) {
  if (environment && celdor::fuzz::valid_utf8(environment)) {
    const auto value = celdor::fuzz::trimmed(environment);
    if (!value.empty()) return std::string(value);
  }
  // Strict JSON text: nlohmann's parser alone would take a NUL for the end of the file.
  if (file && celdor::fuzz::valid_utf8(*file) && file->find('\0') == std::string::npos) {
    const auto document = nlohmann::json::parse(*file, nullptr, false);
    if (document.is_object() && document.contains("server_url") && document["server_url"].is_string()) {
      const auto value = celdor::fuzz::trimmed(document["server_url"].get_ref<const std::string&>());
      if (!value.empty()) return std::string(value);
    }
  }
  return std::string(celdor::kDefaultServerUrl);
}

void check_config_file_path(std::string_view given) {
  constexpr std::string_view relative = ".config/kelvanto-celdor/config.json";
  const std::string path = celdor::config_file_path(given);
  expect(path.ends_with(relative) && path.starts_with(given), "the home, then the relative path");
  // What remains once the home and the relative path are cut off: "/" for a home of "/a", nothing
  // for "/a/".
  const std::string_view between =
      std::string_view(path).substr(given.size(), path.size() - given.size() - relative.size());
  const bool needs_separator = !given.empty() && !given.ends_with('/');
  expect(between == (needs_separator ? "/" : ""), "one separator between them, none added to a trailing one");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  home = celdor::fuzz::temporary_folder();
  // The folder must exist before the first run, since opening the file for writing does not create
  // it.
  fs::create_directories(home / ".config/kelvanto-celdor");
  return 0;
}

// First byte: bit 0 sets KELVANTO_SERVER_URL to the text up to the first NUL, bit 1 writes the
// configuration file with the rest, bit 2 gives HOME a trailing separator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  std::string_view rest = celdor::fuzz::as_text(data + 1, size - 1);
  check_config_file_path(rest);

  std::string environment;
  if (flags & 1) {
    const auto nul = rest.find('\0');
    environment = std::string(rest.substr(0, nul));
    // With both low bits set, the text "a", NUL, "b" gives the environment "a" and the file "b".
    // Without a NUL the environment takes everything and the file is empty.
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    ::setenv("KELVANTO_SERVER_URL", environment.c_str(), 1);
  } else {
    ::unsetenv("KELVANTO_SERVER_URL");
  }
  const std::string file(rest);
  const fs::path config = home / ".config/kelvanto-celdor/config.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before get_server_url runs.
  if (flags & 2)
    std::ofstream(config, std::ios::binary | std::ios::trunc).write(file.data(), std::streamsize(file.size()));
  else fs::remove(config);
  ::setenv("HOME", (home.string() + ((flags & 4) ? "/" : "")).c_str(), 1);

  const std::string address = celdor::get_server_url();
  expect(address == expected_address((flags & 1) ? environment.c_str() : nullptr, (flags & 2) ? &file : nullptr),
         "the first usable source, trimmed");
  // This holds for the built-in default as well, not only for a trimmed source.
  expect(!address.empty() && celdor::fuzz::valid_utf8(address) && celdor::fuzz::trimmed(address) == address,
         "a non-empty text with no white space at its ends");
  return 0;
}
