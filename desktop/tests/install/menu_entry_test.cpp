// The launcher the package installs and the entry associate_files writes for the user, as the
// desktop (GIO) sees them in a staged installation: one application, whose user entry, once
// written, stands in the launcher's place and opens Markdown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/associations/associate_files.hpp"
#include "run_program.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace celdor::test {
namespace {

using ::testing::ElementsAre;

struct Listed {
  std::vector<std::string> ours;  // "<id> <file>" of each application named Kelvanto Celdor
  std::string markdown;           // "<id> <file>" of the default for text/markdown, or " "
};

// What a new process's GIO lists under `environment`.
Listed list_applications(gchar** environment) {
  const auto ran = run_program({CELDOR_LIST_APPLICATIONS}, environment, G_SPAWN_DEFAULT);
  EXPECT_TRUE(ran.succeeded) << ran.output;
  Listed listed;
  std::istringstream lines(ran.output);
  for (std::string what, id, name, file; std::getline(lines, what, '\t') && std::getline(lines, id, '\t') &&
                                         std::getline(lines, name, '\t') && std::getline(lines, file);) {
    if (what == "default") listed.markdown = id + " " + file;
    else if (name == "Kelvanto Celdor") listed.ours.push_back(id + " " + file);
  }
  return listed;
}

TEST(InstalledLauncher, AfterAssociatingTheMenuShowsTheProgramOnceAsTheDefaultForMarkdown) {
  TempDir stage, home;
  gchar** install = g_environ_setenv(g_get_environ(), "DESTDIR", stage.path().c_str(), TRUE);
  const auto installed = run_program({CELDOR_CMAKE, "--install", CELDOR_BUILD_DIR, "--prefix", "/usr"}, install);
  g_strfreev(install);
  ASSERT_TRUE(installed.succeeded) << installed.output;

  // The user's desktop: the private home, and the staged tree as the only system data. GIO leaves
  // out an entry whose program it cannot find on the path.
  gchar** desktop = g_get_environ();
  for (const auto& [name, value] :
       {std::pair<const char*, std::string>{"HOME", home.path()},
        {"PATH", stage.file("usr/bin:") + (g_getenv("PATH") ? g_getenv("PATH") : "/usr/bin:/bin")},
        {"XDG_DATA_HOME", home.file(".local/share")},
        {"XDG_CONFIG_HOME", home.file(".config")},
        {"XDG_DATA_DIRS", stage.file("usr/share")},
        {"XDG_CONFIG_DIRS", home.file("no-system-config")}})
    desktop = g_environ_setenv(desktop, name, value.c_str(), TRUE);
  const std::unique_ptr<gchar*, decltype(&g_strfreev)> environment(g_environ_unsetenv(desktop, "XDG_CURRENT_DESKTOP"),
                                                                   g_strfreev);

  const std::string launcher =
      "kelvanto-celdor.desktop " + stage.file("usr/share/applications/kelvanto-celdor.desktop");
  const auto before = list_applications(environment.get());
  EXPECT_THAT(before.ours, ElementsAre(launcher));
  EXPECT_EQ(before.markdown, " ");

  {
    ScopedEnv user("HOME", home.path());
    const auto associated = associate_files();
    ASSERT_TRUE(associated.has_value()) << associated.error();
  }
  const std::string users_entry =
      "kelvanto-celdor.desktop " + home.file(".local/share/applications/kelvanto-celdor.desktop");
  const auto after = list_applications(environment.get());
  EXPECT_THAT(after.ours, ElementsAre(users_entry));
  EXPECT_EQ(after.markdown, users_entry);
}

}  // namespace
}  // namespace celdor::test
