#include "platform/core/website_data.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/paths.hpp"

namespace celdor::platform {
namespace {

// SQLite opens an empty file as an empty database and gives its journal the file's own mode, so
// creating it first is what keeps every cookie file private.
bool make_private_file(const std::string& path) {
  const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = fchmod(fd, 0600) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::optional<std::string> website_data_dir(const std::string& identifier, const WebViewConfig& config) {
  return config.data_directory ? config.data_directory : web_data_dir(identifier);
}

GObjectPtr<WebKitWebsiteDataManager> make_website_data(const std::string& identifier, const WebViewConfig& config) {
  if (config.incognito) return adopt(webkit_website_data_manager_new_ephemeral());
  const auto data = website_data_dir(identifier, config);
  const auto cache = web_cache_dir(identifier);
  // Folders the engine would otherwise name after the executable are given here, each one.
  auto manager = adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                                data ? data->c_str() : nullptr, "base-cache-directory",
                                                                cache ? cache->c_str() : nullptr, nullptr)));
  if (!data || g_mkdir_with_parents(data->c_str(), 0700) != 0) return manager;
  const std::string cookies = *data + "/" + kCookieFileName;
  if (make_private_file(cookies))
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

}  // namespace celdor::platform
