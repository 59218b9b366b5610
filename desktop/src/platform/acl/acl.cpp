/*
 * Loads the resolved JSON table into maps keyed by name, then answers permission questions from
 * them. Denials and grants share one entry form and one test, applies(), so a denial is bound to
 * windows and origins just as a grant is. A command without an entry gets an empty answer, which
 * means refused.
 */
#include "platform/acl/acl.hpp"

#include <algorithm>

#include "platform/acl/glob.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns, [&](const std::string& p) { return glob_match(p, text); });
}

bool applies(const Grant& grant, const Caller& caller) {
  // Either label is enough: a matching window pattern admits whichever web view calls from that
  // window. With both lists empty, the entry applies to nobody.
  const bool place = any_matches(grant.windows, caller.window) || any_matches(grant.webviews, caller.webview);
  bool origin = false;
  switch (caller.kind) {
    case PageKind::local: origin = grant.local; break;
    // Clearing `server` does not shut out a server page whose address still matches a `remote`
    // pattern.
    case PageKind::server: origin = grant.server || any_matches(grant.remote, caller.url); break;
    case PageKind::remote: origin = any_matches(grant.remote, caller.url); break;
  }
  return place && origin;
}

// A missing member throws, which from_json turns into an error; only "server" may be absent, and
// then counts as false. A command with an empty list gets no key, so granted_commands does not
// name it.
std::map<std::string, std::vector<Grant>, std::less<>> read_entries(const json& table) {
  std::map<std::string, std::vector<Grant>, std::less<>> out;
  for (const auto& [command, entries] : table.items()) {
    for (const auto& entry : entries) {
      out[command].push_back(Grant{
          .capability = entry.at("capability").get<std::string>(),
          .windows = entry.at("windows").get<std::vector<std::string>>(),
          .webviews = entry.at("webviews").get<std::vector<std::string>>(),
          .local = entry.at("local").get<bool>(),
          .server = entry.value("server", false),
          .remote = entry.at("remote").get<std::vector<std::string>>(),
      });
    }
  }
  return out;
}

}  // namespace

std::expected<Acl, std::string> Acl::from_json(const json& resolved) try {
  Acl acl;
  acl.grants_ = read_entries(resolved.at("grants"));
  const json denials = resolved.value("denials", json::object());
  acl.denials_ = read_entries(denials);
  // Kept in a named variable because items() refers to the object it walks, which must live as
  // long as the loop.
  const json scopes = resolved.value("scopes", json::object());
  for (const auto& [ns, scope] : scopes.items()) {
    acl.scopes_[ns] = Scope{scope.value("allow", json::array()).get<std::vector<json>>(),
                            scope.value("deny", json::array()).get<std::vector<json>>()};
  }
  return acl;
} catch (const std::exception& e) {
  return std::unexpected(std::string("invalid grant table: ") + e.what());
}

std::vector<const Grant*> Acl::check(std::string_view command, const Caller& caller) const {
  if (auto denied = denials_.find(command); denied != denials_.end()) {
    // One denial that applies refuses the call whatever the grants say, so this comes before they
    // are looked up.
    if (std::ranges::any_of(denied->second, [&](const Grant& g) { return applies(g, caller); })) return {};
  }
  // These pointers lead into grants_ and must not outlive this Acl.
  std::vector<const Grant*> matched;
  if (auto granted = grants_.find(command); granted != grants_.end()) {
    for (const Grant& grant : granted->second)
      if (applies(grant, caller)) matched.push_back(&grant);
  }
  return matched;
}

const Scope* Acl::scope(std::string_view ns) const {
  auto it = scopes_.find(ns);
  return it == scopes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Acl::granted_commands() const {
  std::vector<std::string> out;
  for (const auto& [command, entries] : grants_) out.push_back(command);
  return out;
}

}  // namespace celdor::platform
