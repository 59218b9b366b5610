/*
 * Reduces locale names to one dictionary name per language, in a single pass that keeps the order
 * of first appearance.
 */
#include "platform/browsing/spelling_languages.hpp"

#include <algorithm>
#include <string_view>

namespace celdor::platform {
namespace {

std::string_view language_of(std::string_view name) { return name.substr(0, name.find('_')); }

bool has_region(std::string_view name) { return name.find('_') != std::string_view::npos; }

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& names) {
  std::vector<std::string> chosen;
  for (const std::string& name : names) {
    if (name.empty() || name == "C" || name == "POSIX") continue;
    if (name.find_first_of(".@") != std::string::npos) continue;
    // For "fr", "en_GB", "en_US", "fr_FR": "en_US" is dropped because "en_GB" already has a
    // region, and "fr_FR" takes the place of "fr", giving "fr_FR", "en_GB".
    const auto same_language =
        std::ranges::find_if(chosen, [&](const std::string& kept) { return language_of(kept) == language_of(name); });
    if (same_language == chosen.end()) chosen.push_back(name);
    else if (!has_region(*same_language) && has_region(name)) *same_language = name;
  }
  return chosen;
}

}  // namespace celdor::platform
