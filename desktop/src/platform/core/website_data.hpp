// Where the web view keeps what sites store: cookies, local storage, databases, caches.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/core/app_config.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// The cookie file's name inside the data folder.
inline constexpr const char* kCookieFileName = "cookies.sqlite";

// The folder the web view keeps its data in: the configured one, or <data>/<identifier>; nothing
// when neither is usable.
std::optional<std::string> website_data_dir(const std::string& identifier, const WebViewConfig& config);

// Everything under folders named after `identifier` (<data>/<identifier>, <cache>/<identifier>),
// or the configured data folder; cookies with an expiry last across runs in a file only the user
// can read. An incognito web view keeps nothing.
GObjectPtr<WebKitWebsiteDataManager> make_website_data(const std::string& identifier, const WebViewConfig& config);

}  // namespace celdor::platform
