/*
 * Turns the compiled-in data into the platform::Context that run() hands to the builder. The
 * configuration and the grant table are text that must be parsed; the first of them to fail
 * returns its error, so no half-filled context gets out. Pages, script, style and icon are passed
 * on as bytes with their sizes.
 */
#include "lib/startup/app_context.hpp"

#include <cstddef>
#include <span>
#include <string_view>

#include "generated/app_config.hpp"
#include "generated/connection_page.hpp"
#include "generated/connection_script.hpp"
#include "generated/connection_style.hpp"
#include "generated/default_icon.hpp"
#include "generated/grant_table.hpp"
#include "generated/start_page.hpp"
#include "platform/core/app_config.hpp"

namespace celdor {

std::expected<platform::Context, std::string> app_context() {
  auto config = platform::parse_app_config(generated::app_config_text());
  if (!config) return std::unexpected(config.error());

  // With exceptions off, malformed JSON gives a discarded value instead of throwing, and that
  // value goes on to Acl::from_json.
  const auto grants = nlohmann::json::parse(generated::grant_table_text(), nullptr, false);
  auto acl = platform::Acl::from_json(grants);
  if (!acl) return std::unexpected(acl.error());

  platform::Context context;
  context.config = std::move(*config);
  context.assets = platform::Assets({
      {"/index.html", "text/html", {generated::start_page, generated::start_page_size}},
      {"/connection.html", "text/html", {generated::connection_page, generated::connection_page_size}},
      {"/connection.js", "text/javascript", {generated::connection_script, generated::connection_script_size}},
      {"/connection.css", "text/css", {generated::connection_style, generated::connection_style_size}},
  });
  context.failure_page = "/connection.html";
  context.default_icon = platform::WindowIcon{32, 32, {generated::default_icon, generated::default_icon_size}};
  context.acl = std::move(*acl);
  return context;
}

}  // namespace celdor
