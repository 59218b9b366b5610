/*
 * Drives save_server_url and the address chosen for the current run against a temporary home
 * folder, then looks at the result through get_server_url, describe_server_url and the file
 * itself. A save trims and checks the address, then writes it as the server_url member of
 * config.json and keeps the other members; a refused or failed save leaves the old bytes in place.
 * HOME and KELVANTO_SERVER_URL are state of the whole process, so the tests set them through
 * ScopedEnv or inside the code run apart, before the first call that reads them.
 */
#include "lib/settings/save_server_url.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "lib/commands/server_url.hpp"
#include "private_disk.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// The mask 07777 drops the file type from st_mode and keeps the permission bits, so a regular file
// of mode 0600 gives 0600. A path that stat cannot reach gives 0, just like a file with no bits
// set, so a caller has to check separately that the file exists.
mode_t mode_of(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(SaveServerUrl, WritesTheAddressKeepsTheRestAndRefusesWhatItCannotWrite) {
  // The variable has to be absent: it wins over the file, and get_server_url at the end of the
  // loop would answer with it instead of the address just saved.
  ScopedEnv no_variable("KELVANTO_SERVER_URL", std::nullopt);
  // A case without a file ends its checks once the file is known to be absent, so its mode can
  // stay 0 and is not compared.
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> prepare;  // the home folder before the save
    std::string url;
    std::string answer;               // the address saved, or the French error
    std::optional<std::string> file;  // config.json afterwards; none: absent
    mode_t mode = 0;                  // its permission bits afterwards, when it is there
  };
  const std::string config = "/.config/kelvanto-celdor/config.json";
  // The inner function copies what it captures, because it runs later in the loop, when the text
  // and mode parameters are gone. The chmod after the write sets the bits outright, whatever the
  // umask left at creation.
  const auto with_file = [&](const std::string& text, mode_t mode) {
    return [=](const TempDir& home) {
      std::filesystem::create_directories(home.file(".config/kelvanto-celdor"));
      write_file(home.path() + config, text);
      ::chmod((home.path() + config).c_str(), mode);
    };
  };
  const auto nothing = [](const TempDir&) {};
  // The NUL is joined on as a char, since inside one literal it would end the std::string built
  // from it.
  const std::string nul_after_object = std::string(R"({"theme": "sombre"})") + '\0' + R"(, "server_grants": false})";
  // clang-format off
  const Case cases[] = {
      {"no config folder at all", nothing, " https://celdor.example.org/app \n", "https://celdor.example.org/app",
       "{\n  \"server_url\": \"https://celdor.example.org/app\"\n}\n", 0644},
      {"other members kept in their order, and the file's bits",
       with_file(R"({"theme": "sombre", "server_url": "http://ancien", "server_grants": false})", 0600),
       "http://127.0.0.1:8080/", "http://127.0.0.1:8080/",
       "{\n  \"theme\": \"sombre\",\n  \"server_url\": \"http://127.0.0.1:8080/\",\n  \"server_grants\": false\n}\n",
       0600},
      {"an empty file", with_file("", 0644), "https://a.example", "https://a.example",
       "{\n  \"server_url\": \"https://a.example\"\n}\n", 0644},
      {"not a web address", with_file(R"({"theme": 1})", 0644), "ftp://serveur/",
       "Adresse non valide : ftp://serveur/ (une adresse complète en http:// ou https:// est attendue)",
       R"({"theme": 1})", 0644},
      {"a relative address", nothing, "serveur:8080", "Adresse non valide : serveur:8080 (une adresse complète en http:// ou https:// est attendue)",
       std::nullopt},
      {"no host", nothing, "http://", "Adresse non valide : http:// (une adresse complète en http:// ou https:// est attendue)",
       std::nullopt},
      {"a config file that is not a JSON object is left for the user", with_file("[1, 2", 0644), "https://b.example",
       "Le fichier {home}" + config + " n'est pas un objet JSON : il n'a pas été modifié", "[1, 2", 0644},
      // What follows the NUL would be lost if the object alone were taken.
      {"an object, a NUL and more is not one JSON object either", with_file(nul_after_object, 0600), "https://b.example",
       "Le fichier {home}" + config + " n'est pas un objet JSON : il n'a pas été modifié", nul_after_object, 0600},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new home, so a file left by one case cannot serve the next.
    TempDir home;
    ScopedEnv home_variable("HOME", home.path());
    ::umask(022);
    // Under the umask of 022, a file requested with 0666 comes out as 0644, the bits expected when
    // the save creates the file itself.
    c.prepare(home);
    const auto saved = save_server_url(c.url);
    std::string expected = c.answer;
    // The table is built before any home exists, so {home} keeps the place of the path; 6 is the
    // length of that mark.
    if (auto at = expected.find("{home}"); at != std::string::npos) expected.replace(at, 6, home.path());
    EXPECT_EQ(saved ? *saved : saved.error(), expected);
    const std::string path = home.path() + config;
    EXPECT_EQ(std::filesystem::exists(path), c.file.has_value());
    if (!c.file) continue;
    EXPECT_EQ(read_file(path), *c.file);
    EXPECT_EQ(mode_of(path), c.mode);
    // A temporary file left beside config.json would show up here, after a refusal as well as
    // after a save.
    EXPECT_EQ(test::entries(home.file(".config/kelvanto-celdor")), std::vector<std::string>{"config.json"});
    if (saved) {
      EXPECT_EQ(get_server_url(), *saved);
    }
  }
}

TEST(SaveServerUrl, AFolderTheUserMayNotWriteOrAFullDiskLeaveTheFileWhole) {
  if (!test::is_root()) GTEST_SKIP() << "needs a second user and a private disk";
  ScopedEnv no_variable("KELVANTO_SERVER_URL", std::nullopt);
  const std::string before = R"({"server_url": "http://ancien", "theme": "clair"})";

  TempDir home;
  std::filesystem::create_directories(home.file(".config/kelvanto-celdor"));
  write_file(home.file(".config/kelvanto-celdor/config.json"), before);
  ::chmod(home.file(".config/kelvanto-celdor/config.json").c_str(), 0666);
  ::chmod(home.file(".config/kelvanto-celdor").c_str(), 0555);
  ::chmod(home.path().c_str(), 0755);
  // The file is open to everyone with 0666 but its folder is not writable with 0555. Rewriting the
  // file in place would be allowed, so the expected refusal shows that a save has to create an
  // entry in the folder.
  const std::string answer = test::run_in_child(
      [&] {
        ::setenv("HOME", home.path().c_str(), 1);
        auto saved = save_server_url("https://nouveau.example");
        return saved ? *saved : saved.error();
      },
      /*as_nobody=*/true);
  // 13 is the value of EACCES on Linux.
  EXPECT_EQ(answer, "Enregistrement impossible dans " + home.path() +
                        "/.config/kelvanto-celdor/config.json : Permission denied (os error 13)");
  EXPECT_EQ(read_file(home.file(".config/kelvanto-celdor/config.json")), before);

  auto disk = test::PrivateDisk::mount("size=64k");
  ASSERT_TRUE(disk) << disk.error();
  // The same folder goes by two names: outside() for the checks made here, and inside() for HOME
  // in the code that run() executes.
  std::filesystem::create_directories((*disk)->outside(".config/kelvanto-celdor"));
  write_file((*disk)->outside(".config/kelvanto-celdor/config.json"), before);
  (*disk)->fill("plein", 0);
  const std::string full = (*disk)->run([&] {
    ::setenv("HOME", (*disk)->inside().c_str(), 1);
    // The 8192 added characters make the new file need more than 8 KiB, on a disk mounted with 64k
    // and then filled.
    auto saved = save_server_url("https://nouveau.example/" + std::string(8192, 'x'));
    return saved ? *saved : saved.error();
  });
  // The beginning and the cause are matched apart, which leaves the path between them unchecked.
  EXPECT_TRUE(full.starts_with("Enregistrement impossible dans ")) << full;
  EXPECT_NE(full.find("No space left on device"), std::string::npos) << full;
  // The old bytes and a single folder entry together show that the failed write neither cut the
  // file short nor left a partial one beside it.
  EXPECT_EQ(read_file((*disk)->outside(".config/kelvanto-celdor/config.json")), before);
  EXPECT_EQ(test::entries((*disk)->outside(".config/kelvanto-celdor")), std::vector<std::string>{"config.json"});
}

// An address for this run wins over the variable and the file until it is given up, and is never
// written anywhere.
TEST(UseServerUrlForThisRun, WinsUntilGivenUpAndWritesNothing) {
  TempDir home;
  ScopedEnv home_env("HOME", home.path());
  ScopedEnv variable("KELVANTO_SERVER_URL", "http://127.0.0.1:8080/");
  EXPECT_EQ(use_server_url_for_this_run("serveur.example").error(),
            "Adresse non valide : serveur.example (une adresse complète en http:// ou https:// est attendue)");
  // A refused address leaves no choice behind, so the variable is still the source.
  EXPECT_EQ(describe_server_url().source, "variable");

  EXPECT_EQ(use_server_url_for_this_run("  https://celdor.example/app \n").value(), "https://celdor.example/app");
  const auto chosen = describe_server_url();
  EXPECT_EQ(chosen.url, "https://celdor.example/app");
  EXPECT_EQ(chosen.source, "run");
  EXPECT_FALSE(std::filesystem::exists(home.file(".config")));

  // The empty string gives the choice up. The choice is held by the process and not by an object
  // of this test, so without this call it would still win in tests that run afterwards.
  set_server_url_for_this_run("");
  EXPECT_EQ(describe_server_url().source, "variable");
  EXPECT_EQ(get_server_url(), "http://127.0.0.1:8080/");
}

}  // namespace
}  // namespace celdor
