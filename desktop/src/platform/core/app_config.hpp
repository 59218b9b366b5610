// The application's configuration (identity, package, windows, web views, security), and reading it
// from its JSON form.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

std::expected<AppConfig, std::string> parse_app_config(std::string_view json_text);

}  // namespace celdor::platform
