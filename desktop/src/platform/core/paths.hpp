// Where the program finds its own parts and keeps its data.
#pragma once

#include <optional>
#include <string>

namespace celdor::platform {

// The folder of the web-process extension, beside the running executable
// (<bin>/../lib/kelvanto-celdor/web-extensions), in the build tree and the installed tree alike.
std::optional<std::string> web_extension_dir();

// <XDG_DATA_HOME or HOME/.local/share>/<identifier>, or nothing when neither is usable.
std::optional<std::string> web_data_dir(const std::string& identifier);

// <XDG_CACHE_HOME or HOME/.cache>/<identifier>, or nothing when neither is usable.
std::optional<std::string> web_cache_dir(const std::string& identifier);

}  // namespace celdor::platform
