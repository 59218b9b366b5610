// The compiled-in application context: configuration, embedded pages, default icon, permissions
// and the page-facing script interface. Built once before the application starts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/acl/acl.hpp"
#include "platform/assets/assets.hpp"

namespace celdor::platform {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain application identifier
};

struct PackageInfo {
  std::string name;
  std::string description;
  std::vector<std::string> authors;
};

struct WebViewConfig {
  bool incognito = false;
  bool javascript = true;
  bool zoom_hotkeys = false;
  bool devtools = false;
  std::optional<std::string> user_agent;      // none: the engine's own
  std::optional<std::string> data_directory;  // none: <user data folder>/<identifier>
};

struct WindowConfig {
  std::string label;
  std::string url;  // a path inside the embedded content, or an absolute address
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop = true;
  WebViewConfig webview;
};

struct SecurityConfig {
  // The Content-Security-Policy header of the pages the program serves itself; none when unset.
  std::optional<std::string> csp;
  bool global_interface = true;  // install the script interface in every page
};

struct AppConfig {
  Identity identity;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;  // straight alpha, rows top to bottom
};

struct Context {
  AppConfig config;
  Assets assets;
  std::optional<WindowIcon> default_icon;
  Acl acl;
  // The embedded page shown when a page cannot be loaded or its process dies (see
  // connection/load_failures.hpp); empty: the engine's own error text.
  std::string failure_page;
  // Script bundles in installation order: the framework's own first, then the services'.
  std::vector<std::string> script_bundles;
};

}  // namespace celdor::platform
