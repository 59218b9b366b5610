// Resolves permission definitions and capabilities into the grant table, one entry list per command.
// Runs at build time (celdor-resolve-permissions) and in tests that need a table of their own.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

namespace celdor::platform {

struct PermissionSource {
  std::string name;  // for error messages: usually the file name
  std::string text;  // the JSON text
};

// The result has the form
//   { "grants":  { command: [ {capability, windows, webviews, local, server, remote}, ... ] },
//     "denials": { command: [ ... ] },
//     "scopes":  { namespace: { "allow": [...], "deny": [...] } } }
// where a command is the full operation name ("window:title", or a bare name for the program's own).
std::expected<nlohmann::json, std::string> resolve_permissions(std::span<const PermissionSource> definitions,
                                                               std::span<const PermissionSource> capabilities);

}  // namespace celdor::platform
