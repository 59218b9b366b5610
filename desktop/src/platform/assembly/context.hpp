// What the application is built from: its configuration, embedded pages, default icon,
// permissions and the page-facing script interface. Built once before the application starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/assets/assets.hpp"
#include "platform/core/app_config.hpp"

namespace celdor::platform {

struct Context {
  AppConfig config;
  Assets assets;
  std::optional<WindowIcon> default_icon;
  Acl acl;
  // The embedded page shown when a page cannot be loaded or its process dies (see
  // connection/load_failures.hpp); empty: the engine's own error text.
  std::string failure_page;
  // Script bundles installed before the services' own (which follow in the services' order).
  std::vector<std::string> script_bundles;
};

}  // namespace celdor::platform
