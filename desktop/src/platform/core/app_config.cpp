/*
 * Turns the JSON text into an AppConfig. Required members are read with at(), which throws when
 * they are missing, while the others fall back to a default. The helpers let exceptions through
 * and parse_app_config alone catches them, so a caller gets a whole configuration or one error
 * text.
 */
#include "platform/core/app_config.hpp"

#include <nlohmann/json.hpp>

namespace celdor::platform {
namespace {

using nlohmann::json;

template <class T>
std::optional<T> optional_member(const json& object, const char* key) {
  // An absent key and an explicit null both give nullopt. A value of the wrong type throws, so
  // "min_width": "wide" fails the whole parse instead of counting as unset.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

WebViewConfig read_webview(const json& w) {
  WebViewConfig c;
  // Each field's initial value is passed back as its own fallback, which keeps the defaults in
  // WebViewConfig alone. value() covers a missing key only: a null here throws.
  c.incognito = w.value("incognito", c.incognito);
  c.javascript = w.value("javascript", c.javascript);
  c.zoom_hotkeys = w.value("zoom_hotkeys", c.zoom_hotkeys);
  c.devtools = w.value("devtools", c.devtools);
  c.user_agent = optional_member<std::string>(w, "user_agent");
  c.data_directory = optional_member<std::string>(w, "data_directory");
  return c;
}

WindowConfig read_window(const json& w) {
  WindowConfig c;
  c.label = w.at("label").get<std::string>();
  c.url = w.at("url").get<std::string>();
  c.title = w.value("title", "");
  c.width = w.value("width", c.width);
  c.height = w.value("height", c.height);
  c.min_width = optional_member<int>(w, "min_width");
  c.min_height = optional_member<int>(w, "min_height");
  c.max_width = optional_member<int>(w, "max_width");
  c.max_height = optional_member<int>(w, "max_height");
  c.resizable = w.value("resizable", c.resizable);
  c.decorations = w.value("decorations", c.decorations);
  c.visible = w.value("visible", c.visible);
  c.focus = w.value("focus", c.focus);
  c.fullscreen = w.value("fullscreen", c.fullscreen);
  c.maximized = w.value("maximized", c.maximized);
  c.always_on_top = w.value("always_on_top", c.always_on_top);
  c.skip_taskbar = w.value("skip_taskbar", c.skip_taskbar);
  c.drag_drop = w.value("drag_drop", c.drag_drop);
  // The empty object stands in for a missing "webview", as value() throws when called on null.
  c.webview = read_webview(w.value("webview", json::object()));
  return c;
}

}  // namespace

std::expected<AppConfig, std::string> parse_app_config(std::string_view json_text) try {
  const json doc = json::parse(json_text);
  AppConfig config;
  config.identity = {doc.at("product_name").get<std::string>(), doc.at("version").get<std::string>(),
                     doc.at("identifier").get<std::string>()};
  const json package = doc.value("package", json::object());
  config.package = {package.value("name", ""), package.value("description", ""),
                    package.value("authors", std::vector<std::string>{})};
  // The key is required but its array may be empty; make_web_context then uses default web view
  // settings.
  for (const auto& window : doc.at("windows")) config.windows.push_back(read_window(window));
  const json security = doc.value("security", json::object());
  config.security.csp = optional_member<std::string>(security, "csp");
  config.security.global_interface = security.value("global_interface", true);
  return config;
} catch (const std::exception& e) {
  return std::unexpected(std::string("invalid application configuration: ") + e.what());
}

}  // namespace celdor::platform
