/*
 * Turns JSON definitions and capabilities into one table of grants, denials and scopes. The
 * definitions are all loaded first into a map of namespaces, since a set may refer to a namespace
 * from another source. Only then are the references of each capability expanded into operation
 * names, with the capability's windows and origins recorded under each name. The helpers report
 * bad input by throwing, and the public function turns the exception into an error text.
 */
#include "platform/acl/resolver.hpp"

#include <map>
#include <set>
#include <stdexcept>

namespace celdor::platform {
namespace {

using nlohmann::json;

struct Permission {
  std::vector<std::string> allow, deny;  // full operation names
};

struct Namespace {
  std::string command_prefix;
  std::map<std::string, Permission> permissions;
  std::map<std::string, std::vector<std::string>> sets;  // references, possibly to other namespaces
};

std::string dashed(std::string name) {
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

// "core:window:default" -> ("core:window", "default"); "allow-custom-commands" -> ("", "allow-custom-commands").
std::pair<std::string, std::string> split_reference(const std::string& reference) {
  auto colon = reference.rfind(':');
  if (colon == std::string::npos) return {"", reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

std::vector<std::string> strings(const json& array, const std::string& what) {
  if (!array.is_array()) throw std::runtime_error(what + " must be an array");
  std::vector<std::string> out;
  for (const auto& item : array) {
    if (!item.is_string()) throw std::runtime_error(what + " must hold strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Sources that share a namespace are merged: permission lists grow, while a later prefix or a set
// with the same identifier replaces the earlier one. Operation names get their prefix here, at
// load time, so a prefix replaced later does not change them.
void load_definition(std::map<std::string, Namespace>& namespaces, const PermissionSource& source) {
  const json doc = json::parse(source.text);
  const std::string ns = doc.at("namespace").get<std::string>();
  Namespace& space = namespaces[ns];
  space.command_prefix = doc.value("command_prefix", "");
  const auto full = [&](const std::string& command) { return space.command_prefix + command; };

  // Every declared command gets its allow-/deny- pair of permissions.
  for (const auto& command : strings(doc.value("commands", json::array()), "commands")) {
    // Only the identifier is dashed; the operation keeps its underscores. With prefix "window:",
    // the command "set_title" gives "allow-set-title", which allows "window:set_title".
    space.permissions["allow-" + dashed(command)].allow.push_back(full(command));
    space.permissions["deny-" + dashed(command)].deny.push_back(full(command));
  }
  for (const auto& entry : doc.value("permissions", json::array())) {
    // This may be a pair member generated above or a permission loaded earlier; its lists are then
    // extended, not replaced.
    Permission& permission = space.permissions[entry.at("identifier").get<std::string>()];
    const json commands = entry.value("commands", json::object());
    for (const auto& c : strings(commands.value("allow", json::array()), "allow")) permission.allow.push_back(full(c));
    for (const auto& c : strings(commands.value("deny", json::array()), "deny")) permission.deny.push_back(full(c));
  }
  for (const auto& entry : doc.value("sets", json::array())) {
    std::vector<std::string> references;
    for (const auto& reference : strings(entry.at("permissions"), "set permissions")) {
      // A reference without a namespace names a permission of the same file.
      references.push_back(reference.find(':') == std::string::npos && !ns.empty() ? ns + ":" + reference : reference);
    }
    space.sets[entry.at("identifier").get<std::string>()] = std::move(references);
  }
}

// Walks references depth first and gathers operations into the caller's two sets. It only refers
// to the namespaces, so the map must outlive it.
class Expander {
 public:
  explicit Expander(const std::map<std::string, Namespace>& namespaces) : namespaces_(namespaces) {}

  // Adds the operations that `reference` allows and denies, following sets.
  void expand(const std::string& reference, std::set<std::string>& allow, std::set<std::string>& deny) {
    // `active_` holds the references on the current path, not all that were ever seen, which is
    // why each is erased on the way out. Two sets may therefore share a member, while a set that
    // leads back to itself throws instead of recursing without end.
    if (!active_.insert(reference).second) throw std::runtime_error("permission set cycle through " + reference);
    const auto [ns, id] = split_reference(reference);
    auto space = namespaces_.find(ns);
    if (space == namespaces_.end()) throw std::runtime_error("unknown permission " + reference);
    // Sets are looked up first, so a set hides a permission with the same identifier.
    if (auto set = space->second.sets.find(id); set != space->second.sets.end()) {
      for (const auto& member : set->second) expand(member, allow, deny);
    } else if (auto permission = space->second.permissions.find(id); permission != space->second.permissions.end()) {
      allow.insert(permission->second.allow.begin(), permission->second.allow.end());
      deny.insert(permission->second.deny.begin(), permission->second.deny.end());
    } else {
      throw std::runtime_error("unknown permission " + reference);
    }
    active_.erase(reference);
  }

 private:
  const std::map<std::string, Namespace>& namespaces_;
  std::set<std::string> active_;
};

void add_scope_entries(json& scope, const json& reference, const char* key) {
  if (!reference.contains(key)) return;
  if (!reference[key].is_array()) throw std::runtime_error(std::string("scope ") + key + " must be an array");
  for (const auto& entry : reference[key]) scope[key].push_back(entry);
}

}  // namespace

std::expected<json, std::string> resolve_permissions(std::span<const PermissionSource> definitions,
                                                     std::span<const PermissionSource> capabilities) {
  // Follows the source in hand, so that an error from any helper or from the JSON library is
  // reported with the name of the source that caused it.
  const PermissionSource* current = nullptr;
  try {
    std::map<std::string, Namespace> namespaces;
    for (const auto& source : definitions) {
      current = &source;
      load_definition(namespaces, source);
    }

    json result = {{"grants", json::object()}, {"denials", json::object()}, {"scopes", json::object()}};
    for (const auto& source : capabilities) {
      current = &source;
      const json capability = json::parse(source.text);
      // Without "origins" both flags are false and the remote list is empty.
      const json origins = capability.value("origins", json::object());
      const json grant = {
          {"capability", capability.at("identifier").get<std::string>()},
          {"windows", strings(capability.value("windows", json::array()), "windows")},
          {"webviews", strings(capability.value("webviews", json::array()), "webviews")},
          {"local", origins.value("local", false)},
          {"server", origins.value("server", false)},
          {"remote", strings(origins.value("remote", json::array()), "remote origins")},
      };

      // Sets drop duplicates: a command reached through several references gets one grant from
      // this capability. A command both allowed and denied is written to both tables; nothing is
      // subtracted here.
      std::set<std::string> allow, deny;
      Expander expander(namespaces);
      for (const auto& reference : capability.at("permissions")) {
        if (reference.is_string()) {
          expander.expand(reference.get<std::string>(), allow, deny);
          continue;
        }
        // {"identifier": ..., "allow": [...], "deny": [...]}: the scope applies to the whole namespace.
        const std::string identifier = reference.at("identifier").get<std::string>();
        expander.expand(identifier, allow, deny);
        // Indexing a missing namespace creates a null, which the next line replaces with two empty
        // lists. Later references to the namespace add to the same entry.
        json& scope = result["scopes"][split_reference(identifier).first];
        if (scope.is_null()) scope = {{"allow", json::array()}, {"deny", json::array()}};
        add_scope_entries(scope, reference, "allow");
        add_scope_entries(scope, reference, "deny");
      }
      for (const auto& command : allow) result["grants"][command].push_back(grant);
      for (const auto& command : deny) result["denials"][command].push_back(grant);
    }
    return result;
  } catch (const std::exception& e) {
    return std::unexpected((current ? current->name + ": " : std::string()) + e.what());
  }
}

}  // namespace celdor::platform
