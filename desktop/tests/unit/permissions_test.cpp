#include <gtest/gtest.h>

#include <map>
#include <set>

#include "lib/startup/app_context.hpp"
#include "platform/acl/acl.hpp"
#include "platform/acl/glob.hpp"
#include "platform/acl/resolver.hpp"

namespace celdor {
namespace {

using platform::Caller;
using platform::PageKind;

const platform::Acl& program_acl() {
  static const platform::Context context = *app_context();
  return context.acl;
}

const Caller kStartPage{"main", "main", "celdor://localhost/index.html", PageKind::local};
const Caller kEditorPage{"main", "main", "https://www.kelvanto.com/celdor.php", PageKind::remote};
// The same page once the window's first page has sent the window there (see server_origin.hpp).
const Caller kTrustedEditorPage{"main", "main", "https://www.kelvanto.com/celdor.php", PageKind::server};

TEST(GrantTable, Has115GrantsWithTheExpectedCountPerService) {
  std::map<std::string, int> per_service;
  for (const auto& command : program_acl().granted_commands()) {
    const auto colon = command.find(':');
    ++per_service[colon == std::string::npos ? "program" : command.substr(0, colon)];
  }
  const std::map<std::string, int> expected = {
      {"program", 18}, {"app", 8},       {"event", 4}, {"path", 8},  {"window", 28}, {"webview", 4},
      {"image", 5},    {"resources", 1}, {"menu", 22}, {"tray", 12}, {"dialog", 3},  {"opener", 2},
  };
  EXPECT_EQ(per_service, expected);
  EXPECT_EQ(program_acl().granted_commands().size(), 115u);
}

TEST(GrantTable, AdmitsLocalPagesAndTheTrustedServerOfTheMainWindowOnly) {
  const char* programs[] = {"pick_directory", "pick_open_path", "pick_save_path",  "read_text_file", "write_text_file",
                            "list_dir",       "dir_exists",     "associate_files", "get_server_url", "open_from_arg"};
  const Caller other_window{"second", "second", "celdor://localhost/index.html", PageKind::local};
  const Caller trusted_in_other_window{"second", "second", "https://www.kelvanto.com/celdor.php", PageKind::server};
  for (const char* command : programs) {
    for (const Caller& admitted : {kStartPage, kTrustedEditorPage}) {
      const auto grants = program_acl().check(command, admitted);
      ASSERT_EQ(grants.size(), 1u) << command;
      EXPECT_EQ(grants[0]->capability, "main-window");
    }
    EXPECT_TRUE(program_acl().check(command, kEditorPage).empty()) << command;
    EXPECT_TRUE(program_acl().check(command, other_window).empty()) << command;
    EXPECT_TRUE(program_acl().check(command, trusted_in_other_window).empty()) << command;
  }
  // The connection page's own commands: the program's pages of the main window, never a server.
  const std::set<std::string> local_only = {
      "describe_server_url",  "save_server_url",   "use_server_url_for_this_run", "probe_server",
      "describe_certificate", "trust_certificate", "view_startup_document",       "reveal_startup_document"};
  for (const auto& command : local_only) {
    const auto grants = program_acl().check(command, kStartPage);
    ASSERT_EQ(grants.size(), 1u) << command;
    EXPECT_EQ(grants[0]->capability, "connection-page");
    EXPECT_TRUE(program_acl().check(command, kTrustedEditorPage).empty()) << command;
    EXPECT_TRUE(program_acl().check(command, other_window).empty()) << command;
  }
  // Every other operation of the table: the trusted server gets exactly what local pages get.
  for (const auto& operation : program_acl().granted_commands()) {
    EXPECT_FALSE(program_acl().check(operation, kStartPage).empty()) << operation;
    EXPECT_EQ(program_acl().check(operation, kTrustedEditorPage).empty(), local_only.contains(operation)) << operation;
    EXPECT_TRUE(program_acl().check(operation, kEditorPage).empty()) << operation;
  }
}

TEST(GrantTable, RefusesEverythingElse) {
  for (const char* name : {"Get_server_url", "get_server_url ", " get_server_url", "GET_SERVER_URL", "", "unknown",
                           "window:set_title", "window:set_size", "window:close", "window:create", "app:exit",
                           "opener:open_path", "webview:create_webview", "window:title ", "opener:"}) {
    EXPECT_TRUE(program_acl().check(name, kStartPage).empty()) << '"' << name << '"';
    EXPECT_TRUE(program_acl().check(name, kTrustedEditorPage).empty()) << '"' << name << '"';
  }
  EXPECT_EQ(platform::not_allowed_message("Get_server_url"), "Command Get_server_url not allowed by ACL");
}

TEST(GrantTable, CarriesTheOpenerScopeInOrder) {
  const auto* scope = program_acl().scope("opener");
  ASSERT_NE(scope, nullptr);
  std::vector<std::string> urls;
  for (const auto& entry : scope->allow) urls.push_back(entry.at("url").get<std::string>());
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(scope->deny.empty());
}

TEST(PermissionResolver, RemoteOriginsDenialsAndBrokenReferences) {
  // clang-format off
  const platform::PermissionSource definitions[] = {
      {"demo.json", R"({"namespace": "demo", "command_prefix": "demo:", "commands": ["read", "write"],
                       "sets": [{"identifier": "default", "permissions": ["allow-read", "allow-write"]}]})"}};
  const platform::PermissionSource capabilities[] = {
      {"remote.json", R"({"identifier": "remote", "windows": ["ma*"], "origins": {"remote": ["https://*.example/*"]},
                          "permissions": ["demo:default", "demo:deny-write"]})"}};
  auto resolved = platform::resolve_permissions(definitions, capabilities);
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  auto acl = platform::Acl::from_json(*resolved);
  ASSERT_TRUE(acl.has_value());
  const Caller remote{"main", "main", "https://app.example/page", PageKind::remote};
  EXPECT_EQ(acl->check("demo:read", remote).size(), 1u);
  EXPECT_TRUE(acl->check("demo:write", remote).empty());  // a denial wins over the grant
  EXPECT_TRUE(acl->check("demo:read", {"main", "main", "https://app.other/page", PageKind::remote}).empty());
  EXPECT_TRUE(acl->check("demo:read", {"main", "main", "celdor://localhost/index.html", PageKind::local}).empty());
  // The window's trusted server is a remote page too: listed patterns admit it, no more.
  EXPECT_EQ(acl->check("demo:read", {"main", "main", "https://app.example/page", PageKind::server}).size(), 1u);
  EXPECT_TRUE(acl->check("demo:read", {"main", "main", "https://app.other/page", PageKind::server}).empty());

  const platform::PermissionSource broken[] = {
      {"broken.json", R"({"identifier": "x", "windows": ["main"], "permissions": ["demo:allow-nothing"]})"}};
  auto failed = platform::resolve_permissions(definitions, broken);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "broken.json: unknown permission demo:allow-nothing");
}

TEST(Glob, MatchesStarsAndLiteralsOnly) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"https://*", "https://a.example/x", true}, {"https://*", "HTTPS://a", false},
      {"https://*", " https://a", false},        {"mailto:*", "mailto:", true},
      {"main", "main", true},                    {"main", "main2", false},
      {"a*b*c", "axxbyyc", true},                {"a*b*c", "axxbyy", false},
      {"*", "", true},                           {"?", "x", false},
  };
  // clang-format on
  for (const auto& [pattern, text, match] : cases)
    EXPECT_EQ(platform::glob_match(pattern, text), match) << pattern << " ~ " << text;
}

}  // namespace
}  // namespace celdor
