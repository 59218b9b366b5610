#include "lib/startup/app_context.hpp"

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/core/app_config.hpp"

namespace celdor::generated {
extern const unsigned char app_config[];
extern const std::size_t app_config_size;
extern const unsigned char start_page[];
extern const std::size_t start_page_size;
extern const unsigned char connection_page[];
extern const std::size_t connection_page_size;
extern const unsigned char default_icon[];
extern const std::size_t default_icon_size;
extern const unsigned char grant_table[];
extern const std::size_t grant_table_size;
}  // namespace celdor::generated

namespace celdor {
namespace {

std::string_view text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::expected<platform::Context, std::string> app_context() {
  auto config = platform::parse_app_config(text(generated::app_config, generated::app_config_size));
  if (!config) return std::unexpected(config.error());

  const auto grants = nlohmann::json::parse(text(generated::grant_table, generated::grant_table_size), nullptr, false);
  auto acl = platform::Acl::from_json(grants);
  if (!acl) return std::unexpected(acl.error());

  platform::Context context;
  context.config = std::move(*config);
  context.assets = platform::Assets({
      {"/index.html", "text/html", {generated::start_page, generated::start_page_size}},
      {"/connection.html", "text/html", {generated::connection_page, generated::connection_page_size}},
  });
  context.failure_page = "/connection.html";
  context.default_icon = platform::WindowIcon{32, 32, {generated::default_icon, generated::default_icon_size}};
  context.acl = std::move(*acl);
  return context;
}

}  // namespace celdor
