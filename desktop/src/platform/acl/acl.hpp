// The permission layer: which caller may run which command, from the resolved grant table.
#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/not_allowed.hpp"

namespace celdor::platform {

struct Grant {
  std::string capability;
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
  bool local = false;                 // admits the program's own pages
  bool server = false;                // admits pages of the window's server origin
  std::vector<std::string> remote;    // address patterns of admitted remote pages
};

// Who wrote the page that calls: the program itself, the server its window was sent to by the
// program's first page (see server_origin.hpp), or anyone else.
enum class PageKind { local, server, remote };

// What the engine knows of the sender of a call; never anything the page's script could set.
struct Caller {
  std::string_view window;   // label of the window holding the web view
  std::string_view webview;  // label of the web view
  std::string_view url;      // address of the document that made the call
  PageKind kind = PageKind::remote;
};

struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

class Acl {
 public:
  // Reads the resolver's output (see resolver.hpp).
  static std::expected<Acl, std::string> from_json(const nlohmann::json& resolved);

  // The grants that admit `command` for `caller`; empty means refused.
  std::vector<const Grant*> check(std::string_view command, const Caller& caller) const;

  // The scope that applies to a whole namespace of operations ("opener"), if any.
  const Scope* scope(std::string_view ns) const;

  // Every granted operation name, for inspection.
  std::vector<std::string> granted_commands() const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
  std::map<std::string, std::vector<Grant>, std::less<>> denials_;
  std::map<std::string, Scope, std::less<>> scopes_;
};

}  // namespace celdor::platform
