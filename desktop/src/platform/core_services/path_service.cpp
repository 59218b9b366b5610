// path:resolve_directory {directory, path?}, path:resolve {paths}, path:normalize {path},
// path:join {paths}, path:dirname {path}, path:extname {path}, path:basename {path, ext?},
// path:is_absolute {path}. Base folders: home, config, data, cache, state, runtime, temp, the
// user folders (desktop, document, download, music, picture, public, template, video), and the
// application's own app_config, app_data and app_cache, named after its identifier.
#include <functional>
#include <map>

#include "platform/bridge/args.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core_services/core_services.hpp"
#include "platform/core_services/path_ops.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// Null when the desktop has not set that user folder; base_folder turns this into an empty string.
const char* user_folder(GUserDirectory which) { return g_get_user_special_dir(which); }

// Three outcomes, which handle tells apart: nothing for a name that is not in the table, an empty
// string for a known name without a folder here, otherwise the path. The first two are rejected
// with different messages.
std::optional<std::string> base_folder(std::string_view name, const std::string& identifier) {
  // The keys are views of string literals, so they stay valid as long as the table does. The
  // values are functions, so the folder is asked for on each call and not frozen when the table is
  // built.
  static const std::map<std::string_view, std::function<const char*()>> folders = {
      {"home", g_get_home_dir},
      {"config", g_get_user_config_dir},
      {"data", g_get_user_data_dir},
      {"cache", g_get_user_cache_dir},
      {"state", g_get_user_state_dir},
      {"runtime", g_get_user_runtime_dir},
      {"temp", g_get_tmp_dir},
      {"desktop", [] { return user_folder(G_USER_DIRECTORY_DESKTOP); }},
      {"document", [] { return user_folder(G_USER_DIRECTORY_DOCUMENTS); }},
      {"download", [] { return user_folder(G_USER_DIRECTORY_DOWNLOAD); }},
      {"music", [] { return user_folder(G_USER_DIRECTORY_MUSIC); }},
      {"picture", [] { return user_folder(G_USER_DIRECTORY_PICTURES); }},
      {"public", [] { return user_folder(G_USER_DIRECTORY_PUBLIC_SHARE); }},
      {"template", [] { return user_folder(G_USER_DIRECTORY_TEMPLATES); }},
      {"video", [] { return user_folder(G_USER_DIRECTORY_VIDEOS); }},
      {"app_config", g_get_user_config_dir},
      {"app_data", g_get_user_data_dir},
      {"app_cache", g_get_user_cache_dir},
  };
  auto it = folders.find(name);
  if (it == folders.end()) return std::nullopt;
  const char* folder = it->second();
  if (!folder) return std::string();
  // The app_ names share the user's base folders and differ only by this step: "/home/u/.config"
  // with identifier "demo" gives "/home/u/.config/demo". An empty identifier is skipped by join,
  // which leaves the base folder itself.
  if (name.starts_with("app_")) return path_ops::join({folder, identifier});
  return std::string(folder);
}

class PathService final : public Service {
 public:
  std::string_view name() const override { return "path"; }
  // The identity stays owned by the host's configuration, which must outlive this service.
  void setup(const ServiceHost& host) override { identity_ = &host.config.identity; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (operation == "resolve_directory") {
      auto directory = string_arg(call, "directory");
      // The second argument is read only when the first was good; otherwise the first one's error
      // is carried over. The single check below therefore covers both, and `*directory` holds a
      // value after it.
      auto sub = directory ? optional_string_arg(call, "path") : std::unexpected(directory.error());
      if (!sub) return reject(call, sub.error());
      const std::string identifier = identity_ ? identity_->identifier : std::string();
      auto folder = base_folder(*directory, identifier);
      if (!folder) return reject(call, "unknown base directory `" + *directory + "`");
      if (folder->empty()) return reject(call, "the " + *directory + " folder is not known on this desktop");
      const std::optional<std::string>& name = *sub;
      // A given path is always placed under the folder, even when it starts with a separator:
      // "/home/u" and "/a//b" give "/home/u/a/b". Without one, the folder is returned as it is,
      // not normalised.
      call.responder.resolve(name ? path_ops::join({*folder, *name}) : *folder);
      return true;
    }
    if (operation == "resolve" || operation == "join") {
      auto paths = strings_arg(call, "paths");
      if (!paths) return reject(call, paths.error());
      if (operation == "join") {
        call.responder.resolve(path_ops::join(*paths));
      } else {
        // Read anew for each call and freed by its holder. It matters only when no part is
        // absolute: in "/home/u", the parts "a" and "../b" give "/home/u/b", while "a" and "/b"
        // give "/b".
        GCharPtr cwd(g_get_current_dir());
        call.responder.resolve(path_ops::resolve(*paths, cwd.get()));
      }
      return true;
    }
    // Operations that need one path and nothing else. The functions return JSON and not text
    // because is_absolute answers with a boolean. An operation added here needs no other change in
    // handle.
    static const std::map<std::string_view, std::function<json(const std::string&)>> single = {
        {"normalize", [](const std::string& p) { return json(path_ops::normalize(p)); }},
        {"dirname", [](const std::string& p) { return json(path_ops::dirname(p)); }},
        {"extname", [](const std::string& p) { return json(path_ops::extname(p)); }},
        {"is_absolute", [](const std::string& p) { return json(path_ops::is_absolute(p)); }},
    };
    // Kept out of the table for its optional second argument. With path "/a/b.txt", ext ".txt"
    // gives "b" and no ext gives "b.txt".
    if (operation == "basename") {
      auto path = string_arg(call, "path");
      auto ext = path ? optional_string_arg(call, "ext") : std::unexpected(path.error());
      if (!ext) return reject(call, ext.error());
      const std::optional<std::string>& suffix = *ext;
      call.responder.resolve(suffix ? path_ops::basename(*path, *suffix) : path_ops::basename(*path));
      return true;
    }
    auto op = single.find(operation);
    // Decided before the path is read, so an unknown operation is reported as such and not as a
    // bad argument.
    if (op == single.end()) return false;
    auto path = string_arg(call, "path");
    if (!path) return reject(call, path.error());
    call.responder.resolve(op->second(*path));
    return true;
  }

 private:
  static bool reject(Invoke& call, std::string message) {
    call.responder.reject(std::move(message));
    return true;
  }

 private:
  const Identity* identity_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace celdor::platform
