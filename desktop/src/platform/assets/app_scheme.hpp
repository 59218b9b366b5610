// The program's own URI scheme: it serves the embedded content, and its pages are the only local ones.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/assets.hpp"

namespace celdor::platform {

inline constexpr std::string_view kAppScheme = "celdor";
inline constexpr std::string_view kAppHost = "localhost";

// "index.html" -> "celdor://localhost/index.html"; an address with a scheme is returned as it is.
std::string resolve_app_url(std::string_view url_or_path);

// Whether `url` names a page of the embedded content (the program's scheme and host, nothing else).
bool is_app_url(std::string_view url);

// Serves `assets` under the program's scheme in `context`, with `csp` as the pages' policy when set,
// and registers the scheme as local and
// secure so that remote pages cannot load, frame or navigate to it. `assets` must outlive `context`.
void register_app_scheme(WebKitWebContext* context, const Assets& assets, std::optional<std::string> csp);

}  // namespace celdor::platform
