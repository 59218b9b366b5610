/*
 * Runs associate_files() in throwaway home folders and compares both its answer and what it leaves
 * on disk: the desktop entry, the mimeapps list and the cache written by the desktop's tool. The
 * steps come in that order, and a failure in one of the first two ends the command, so the tests
 * tell how far it got by which files exist. HOME, PATH, the working directory and fd 2 belong to
 * the whole process, so scoped objects change them for one test at a time. File-size limits and
 * the switch to another user are applied in a child process instead. The last test starts this
 * same binary again to ask GIO what it makes of the result.
 */
#include "lib/associations/associate_files.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "lib/associations/desktop_entry.hpp"
#include "lib/associations/program_path.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "run_program.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

namespace fs = std::filesystem;
using platform::GObjectPtr;
using test::entries;
using test::read_file;
using test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// The leading line feed does two jobs: it leaves an empty line after a list that ends in one, and
// it closes the last line of a list that does not. A new list therefore starts with an empty line.
const std::string kBlock =
    "\n"
    "[Default Applications]\n"
    "text/markdown=kelvanto-celdor.desktop\n"
    "text/plain=kelvanto-celdor.desktop\n";

using test::ScopedEnv;

// Moves the whole process to another folder and back. Declare it after the temporary folder it
// enters, so that it is destroyed first and the process has left the folder before that is
// removed.
class ScopedWorkingDirectory {
 public:
  // The initializer runs before the body, so previous_ holds the old folder and not the new one.
  explicit ScopedWorkingDirectory(const fs::path& path) : previous_(fs::current_path()) { fs::current_path(path); }
  ~ScopedWorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// A temporary folder as HOME, for the life of the object.
class TempHome {
 public:
  const std::string& path() const { return folder_.path(); }
  std::string applications() const { return path() + "/.local/share/applications"; }
  std::string entry_file() const { return applications() + "/kelvanto-celdor.desktop"; }
  std::string config() const { return path() + "/.config"; }
  std::string list_file() const { return config() + "/mimeapps.list"; }
  // Written by the desktop's tool and not by the command itself, so its presence shows whether the
  // tool ran.
  std::string cache_file() const { return applications() + "/mimeinfo.cache"; }
  // The full success answer as outcome() gives it, "ok: " included.
  std::string created() const {
    return "ok: Associations créées : " + entry_file() + " (relancez le gestionnaire de fichiers)";
  }

 private:
  // Must stay above home_, whose initializer reads its path. Destruction goes the other way, so
  // HOME is put back before the folder goes.
  test::TempDir folder_;
  ScopedEnv home_{"HOME", folder_.path()};
};

// Puts both kinds of result into one string, so a single comparison checks success or failure
// together with the text, and a mismatch prints the message that came instead.
std::string outcome(const std::expected<std::string, std::string>& result) {
  return result ? "ok: " + *result : "error: " + result.error();
}

TEST(AssociateFiles, AFreshHomeGetsTheEntryTheBlockAndARefreshedCacheAndTheSecondCallChangesNothing) {
  TempHome home;
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(outcome(associate_files()), home.created());
    EXPECT_EQ(read_file(home.entry_file()), desktop_entry_text(program_path()));
    EXPECT_EQ(read_file(home.list_file()), kBlock);
    // The list is alone in its folder, so no temporary file was left behind. The later tests
    // repeat this check after failures too.
    EXPECT_EQ(entries(home.config()), std::vector<std::string>{"mimeapps.list"});
    // The desktop's tool ran on the applications folder before the answer.
    const std::string cache = read_file(home.cache_file());
    EXPECT_THAT(cache, HasSubstr("text/markdown=kelvanto-celdor.desktop;"));
    EXPECT_THAT(cache, HasSubstr("text/plain=kelvanto-celdor.desktop;"));
  }
}

// The block is held back as soon as the entry's file name occurs anywhere in the list, be it in
// another group, inside a longer name or in a comment. The search minds case, so
// "Kelvanto-Celdor.desktop" does not count. Otherwise the block goes at the end, after the
// unchanged old text, even if that already has a [Default Applications] group.
TEST(AssociateFiles, AppendsTheBlockUnlessTheEntryIsNamedSomewhereAlready) {
  struct Case {
    const char* what;
    // Strings with a length, because one case holds a NUL byte at which a C string would end.
    std::string before, after;
  };
  const std::string other = "[Default Applications]\ntext/markdown=other.desktop\n";
  // clang-format off
  const Case cases[] = {
      {"empty file", "", kBlock},
      {"no final line feed", "[Added Associations]\ntext/csv=a.desktop", "[Added Associations]\ntext/csv=a.desktop" + kBlock},
      {"final line feed", "[Added Associations]\ntext/csv=a.desktop\n", "[Added Associations]\ntext/csv=a.desktop\n" + kBlock},
      {"a default group of its own", other, other + kBlock},
      {"CRLF line ends", "[Default Applications]\r\ntext/csv=a.desktop\r\n", "[Default Applications]\r\ntext/csv=a.desktop\r\n" + kBlock},
      {"the name in another case", "[Default Applications]\ntext/plain=Kelvanto-Celdor.desktop\n",
       "[Default Applications]\ntext/plain=Kelvanto-Celdor.desktop\n" + kBlock},
      {"a NUL and non-ASCII text", std::string("# caf\xC3\xA9\0\n", 8), std::string("# caf\xC3\xA9\0\n", 8) + kBlock},
      {"the name in another group", "[Added Associations]\ntext/markdown=kelvanto-celdor.desktop;\n",
       "[Added Associations]\ntext/markdown=kelvanto-celdor.desktop;\n"},
      {"the name inside a longer one", "[Default Applications]\ntext/plain=org.kelvanto-celdor.desktop.old\n",
       "[Default Applications]\ntext/plain=org.kelvanto-celdor.desktop.old\n"},
      {"the name in a comment, no final line feed", "# kelvanto-celdor.desktop", "# kelvanto-celdor.desktop"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    fs::create_directories(home.config());
    write_file(home.list_file(), c.before);
    // The answer is the same whether the block was added or was not needed.
    EXPECT_EQ(outcome(associate_files()), home.created());
    EXPECT_EQ(read_file(home.list_file()), c.after);
    EXPECT_EQ(entries(home.config()), std::vector<std::string>{"mimeapps.list"});
  }
}

TEST(AssociateFiles, WithoutAUsableHomeNothingIsWritten) {
  test::TempDir folder;
  // A path built without a home would be relative and land here, in an empty folder, where the
  // check below would see it.
  ScopedWorkingDirectory working(folder.path());
  // HOME unset, and HOME set to the single byte 0xFF, which is never valid UTF-8. Both give the
  // same answer.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("\xFF")}) {
    ScopedEnv home("HOME", value);
    EXPECT_EQ(outcome(associate_files()), "error: HOME introuvable");
    EXPECT_THAT(entries(folder.path()), ::testing::IsEmpty());
  }
}

TEST(AssociateFiles, AnEmptyHomeIsTheWorkingDirectory) {
  TempHome home;
  // Overrides the HOME set by TempHome. The paths become relative, as the answer below shows, and
  // resolve against the working directory. That is the same temporary folder, so home's absolute
  // paths still find the files.
  ScopedEnv empty("HOME", "");
  ScopedWorkingDirectory working(home.path());
  EXPECT_EQ(outcome(associate_files()),
            "ok: Associations créées : .local/share/applications/kelvanto-celdor.desktop (relancez le gestionnaire de "
            "fichiers)");
  EXPECT_EQ(read_file(home.entry_file()), desktop_entry_text(program_path()));
  EXPECT_EQ(read_file(home.list_file()), kBlock);
  EXPECT_TRUE(fs::exists(home.cache_file()));
}

TEST(AssociateFiles, AFailureNamesItsStepAndKeepsWhatCameBefore) {
  struct Case {
    const char* what;
    std::function<void(const TempHome&)> prepare;
    std::function<std::string(const TempHome&)> message;
    // False while the failure comes at or before the entry's own step, true once only the list can
    // fail: an entry already written is kept and not rolled back.
    bool entry_written;
    std::function<void(const TempHome&)> check;
  };
  // clang-format off
  const Case cases[] = {
      {"the applications folder is a file",
       [](const TempHome& h) {
         fs::create_directories(h.path() + "/.local/share");
         write_file(h.applications(), "a file");
       },
       [](const TempHome&) { return "error: mkdir: Not a directory (os error 20)"; }, false,
       [](const TempHome& h) {
         EXPECT_EQ(read_file(h.applications()), "a file");
         // No .config folder exists, so the list's step was never begun.
         EXPECT_FALSE(fs::exists(h.config()));
       }},
      {"the entry is a folder", [](const TempHome& h) { fs::create_directories(h.entry_file()); },
       [](const TempHome&) { return "error: écriture .desktop : Is a directory (os error 21)"; }, false,
       [](const TempHome& h) {
         EXPECT_TRUE(fs::is_empty(h.entry_file()));
         EXPECT_FALSE(fs::exists(h.config()));
       }},
      {"the list's folder is a file", [](const TempHome& h) { write_file(h.config(), "a file"); },
       [](const TempHome&) { return "error: mkdir: Not a directory (os error 20)"; }, true,
       [](const TempHome& h) { EXPECT_EQ(read_file(h.config()), "a file"); }},
      {"the list is a folder", [](const TempHome& h) { fs::create_directories(h.list_file()); },
       [](const TempHome& h) { return "error: lecture mimeapps : " + h.list_file() + " : Is a directory (os error 21)"; },
       true, [](const TempHome& h) { EXPECT_TRUE(fs::is_empty(h.list_file())); }},
      {"the list is not UTF-8",
       [](const TempHome& h) {
         fs::create_directories(h.config());
         // The lone byte E9 opens a three-byte sequence in UTF-8, but a full stop follows where a
         // continuation byte is needed. The list is refused as it stands, with no replacement
         // characters written back.
         write_file(h.list_file(), "[Default Applications]\ntext/csv=caf\xE9.desktop\n");
       },
       [](const TempHome& h) {
         return "error: lecture mimeapps : " + h.list_file() + " : stream did not contain valid UTF-8";
       },
       true,
       [](const TempHome& h) {
         EXPECT_EQ(read_file(h.list_file()), "[Default Applications]\ntext/csv=caf\xE9.desktop\n");
         EXPECT_EQ(entries(h.config()), std::vector<std::string>{"mimeapps.list"});
       }},
      // Neither may hold the command up: a pipe waits for a writer, a device may never end.
      {"the list is a pipe",
       [](const TempHome& h) {
         fs::create_directories(h.config());
         ASSERT_EQ(::mkfifo(h.list_file().c_str(), 0600), 0);
       },
       [](const TempHome& h) { return "error: lecture mimeapps : " + h.list_file() + " : Invalid argument (os error 22)"; },
       true, [](const TempHome& h) { EXPECT_TRUE(fs::is_fifo(h.list_file())); }},
      {"the list is a link to a device",
       [](const TempHome& h) {
         fs::create_directories(h.config());
         fs::create_symlink("/dev/zero", h.list_file());
       },
       [](const TempHome& h) { return "error: lecture mimeapps : " + h.list_file() + " : Invalid argument (os error 22)"; },
       true, [](const TempHome& h) { EXPECT_EQ(fs::read_symlink(h.list_file()), "/dev/zero"); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    c.prepare(home);
    // The expected text is built per run, because the messages about reading the list contain the
    // path of this temporary home.
    EXPECT_EQ(outcome(associate_files()), c.message(home));
    // Asks for a regular file and not for mere existence: where the entry is a folder, the path
    // exists although nothing was written.
    EXPECT_EQ(fs::is_regular_file(home.entry_file()), c.entry_written);
    EXPECT_FALSE(fs::exists(home.cache_file()));  // the tool did not run
    c.check(home);
  }
}

TEST(AssociateFiles, AListItMayNotReadIsLeftAlone) {
  TempHome home;
  // The command runs as an unprivileged user, who may create the folders but not read the list.
  fs::permissions(home.path(), fs::perms::all);
  fs::create_directories(home.config());
  fs::permissions(home.config(), fs::perms::all);
  write_file(home.list_file(), "[Default Applications]\ntext/csv=a.desktop\n");
  fs::permissions(home.list_file(), fs::perms::none);

  // Runs in a child as another user because root may read a file whatever its permission bits say,
  // and the refusal would not happen.
  EXPECT_EQ(test::run_in_child([] { return outcome(associate_files()); }, /*as_nobody=*/true),
            "error: lecture mimeapps : " + home.list_file() + " : Permission denied (os error 13)");
  EXPECT_EQ(fs::status(home.list_file()).permissions(), fs::perms::none);
  // Comes after the check that the mode is untouched. Without root rights even the owner needs
  // this bit to read the text back.
  fs::permissions(home.list_file(), fs::perms::owner_read);
  EXPECT_EQ(read_file(home.list_file()), "[Default Applications]\ntext/csv=a.desktop\n");
}

TEST(AssociateFiles, AFailedRewriteLeavesTheFormerListWhole) {
  TempHome home;
  fs::create_directories(home.config());
  std::string before;
  // Each line is 32 characters, a number of one to three digits and a line feed: 10 x 34 + 90 x 35
  // + 300 x 36 = 14290 bytes, well above the limit of 4096 set below.
  for (int line = 0; line < 400; ++line) before += "# the user's own defaults, line " + std::to_string(line) + "\n";
  write_file(home.list_file(), before);

  // A file-size limit below the list's size stops the rewrite part-way; the entry still fits.
  const std::string answer = test::run_in_child([&] {
    // The limit holds for the rest of the process's life, so it is set in the child only. If it
    // cannot be set, the text returned differs from the expected answer and the test fails instead
    // of passing untried.
    if (!test::limit_file_size(4096)) return std::string("setrlimit failed");
    return outcome(associate_files());
  });
  // Guards the test's own premise: a list shorter than the limit could be rewritten without the
  // failure that is wanted here.
  ASSERT_GT(before.size(), 4096u);
  EXPECT_EQ(answer, "error: écriture mimeapps : File too large (os error 27)");
  EXPECT_EQ(read_file(home.list_file()), before);
  EXPECT_EQ(entries(home.config()), std::vector<std::string>{"mimeapps.list"});
}

TEST(AssociateFiles, AFailedEntryWriteLeavesTheFormerEntryWhole) {
  TempHome home;
  fs::create_directories(home.applications());
  const std::string former =
      "[Desktop Entry]\nType=Application\nName=Kelvanto Celdor\nExec=/opt/celdor/kelvanto-celdor %f\n";
  write_file(home.entry_file(), former);

  const std::string answer = test::run_in_child([] {
    // 64 bytes are too few even for the entry, so this time the first write fails and the list's
    // step is not reached.
    if (!test::limit_file_size(64)) return std::string("setrlimit failed");
    return outcome(associate_files());
  });
  EXPECT_EQ(answer, "error: écriture .desktop : File too large (os error 27)");
  EXPECT_EQ(read_file(home.entry_file()), former);
  EXPECT_EQ(entries(home.applications()), std::vector<std::string>{"kelvanto-celdor.desktop"});
  EXPECT_FALSE(fs::exists(home.config()));
}

TEST(AssociateFiles, ALinkedListStaysLinkedAndTheFileKeepsItsPermissions) {
  TempHome home;
  const std::string kept = home.path() + "/dotfiles/mimeapps.list";
  fs::create_directories(home.path() + "/dotfiles");
  fs::create_directories(home.config());
  write_file(kept, "[Added Associations]\n");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A relative target is resolved from the folder that holds the link: from .config,
  // "../dotfiles/mimeapps.list" leads to the file created above.
  fs::create_symlink("../dotfiles/mimeapps.list", home.list_file());

  EXPECT_EQ(outcome(associate_files()), home.created());
  // Renaming a new file over the list's own path would have replaced the link and left the real
  // file as it was. The text, the mode 0640 and the folder's contents are therefore checked at the
  // link's target.
  EXPECT_TRUE(fs::is_symlink(home.list_file()));
  EXPECT_EQ(read_file(kept), "[Added Associations]\n" + kBlock);
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(home.path() + "/dotfiles"), std::vector<std::string>{"mimeapps.list"});
}

// fd 2 goes to a file for the life of the object.
class CapturedStderr {
 public:
  // Works on the descriptor and not on std::cerr, so it also catches what a started program
  // writes. The old fd 2 is duplicated in the initializer, before the body replaces it.
  explicit CapturedStderr(const std::string& path) : saved_(::dup(2)) {
    // Close-on-exec applies to this descriptor alone. The copy that dup2 puts on fd 2 does not
    // carry the flag, so a started program inherits it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CapturedStderr() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(AssociateFiles, TheDesktopToolsOutcomeDoesNotChangeTheAnswer) {
  {
    TempHome home;
    // An empty folder as the whole PATH means the tool cannot be found. The entry and the list are
    // written all the same.
    test::TempDir no_tools;
    ScopedEnv path("PATH", no_tools.path());
    EXPECT_EQ(outcome(associate_files()), home.created());
    EXPECT_EQ(read_file(home.list_file()), kBlock);
    EXPECT_FALSE(fs::exists(home.cache_file()));
  }
  {
    // A folder where the tool writes its cache makes it fail; it complains on our own stderr.
    TempHome home;
    fs::create_directories(home.cache_file());
    const std::string captured = home.path() + "/stderr";
    std::string answer;
    {
      // The inner block ends the redirection before anything is checked, so only what was written
      // during the command lands in the file.
      CapturedStderr redirect(captured);
      answer = outcome(associate_files());
    }
    EXPECT_EQ(answer, home.created());
    EXPECT_EQ(read_file(home.list_file()), kBlock);
    EXPECT_THAT(read_file(captured), HasSubstr(home.applications()));
  }
}

TEST(AssociateFiles, AnswersThroughTheCommandTableWhateverTheBody) {
  TempHome home;
  for (const bool with_home : {true, false}) {
    // Optional, so that HOME is unset in the second pass only. It is destroyed at the end of the
    // pass, after the checks.
    std::optional<ScopedEnv> unset;
    if (!with_home) unset.emplace("HOME", std::nullopt);
    std::optional<platform::Answer> answer;
    platform::Invoke call{"associate_files",
                          platform::RawBytes{"\x01\x02"},
                          platform::Responder("associate_files", [&](platform::Answer a) { answer = std::move(a); }),
                          {}};
    // True in both passes: a command that fails has still been handled, and ok in the answer tells
    // the two apart.
    EXPECT_TRUE(dispatch(nullptr, call));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, with_home);
    EXPECT_FALSE(answer->is_json);
    EXPECT_EQ((answer->ok ? "ok: " : "error: ") + answer->payload,
              with_home ? home.created() : "error: HOME introuvable");
  }
}

TEST(AssociationProgramPath, IsTheExecutablesPathAsTextOrTheBareName) {
  EXPECT_EQ(program_path(), fs::read_symlink("/proc/self/exe").string());

  test::TempDir folder;
  const std::string long_target = "/" + std::string(700, 'x') + "/kelvanto-celdor";
  // Links may point at nothing, so any target text can be tried. Each invalid byte, FF and FE,
  // becomes one replacement character (EF BF BD) while the valid é stays. The long target has 717
  // characters and must come back uncut.
  const std::pair<std::string, std::string> links[] = {
      {"/opt/caf\xC3\xA9/\xFF\xFE/celdor", "/opt/caf\xC3\xA9/\xEF\xBF\xBD\xEF\xBF\xBD/celdor"},
      {long_target, long_target},
  };
  for (const auto& [target, text] : links) {
    // create_symlink fails on an existing name, so the link of the previous pass has to go first.
    // On the first pass there is nothing to remove, which is no error.
    fs::remove(folder.file("self"));
    fs::create_symlink(target, folder.file("self"));
    EXPECT_EQ(program_path(folder.file("self").c_str()), text);
  }
  EXPECT_EQ(program_path(folder.file("missing").c_str()), "kelvanto-celdor");
}

// Run a second time, in a fresh process: GIO reads the desktop's files once per process.
constexpr const char* kPeerVariable = "CELDOR_ASSOCIATION_PEER";

// The part that runs in the second process. The files have to be written before the first question
// to GIO, which would otherwise remember a state without them.
void register_and_ask_gio() {
  const auto answer = associate_files();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  for (const char* type : {"text/markdown", "text/plain"}) {
    // The lookup returns a reference that the caller owns; GObjectPtr releases it at the end of
    // each pass.
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type, FALSE));
    ASSERT_NE(app, nullptr) << type;
    // GIO drops an entry whose program it cannot find, so this also says it read the quoted path.
    EXPECT_STREQ(g_app_info_get_id(app.get()), "kelvanto-celdor.desktop") << type;
  }
}

TEST(AssociationPeer, GioTakesTheProgramAsTheDefaultForBothTypesAndTheEntryIsValid) {
  // The same test plays both parts. The variable is set only for the second process, which does
  // its share and returns here; without this the test would start itself again and again.
  if (std::getenv(kPeerVariable)) return register_and_ask_gio();

  test::TempDir folder;
  const std::string home = folder.file("home");
  // The program runs from a folder whose name needs quoting in the entry.
  const std::string bin = folder.file("odd \"bin\" $PATH \\");
  const std::string program = bin + "/celdor-unit-tests";
  fs::create_directories(home);
  fs::create_directories(bin);
  // Left empty and used as XDG_CONFIG_DIRS, so that default programs configured for the whole
  // machine cannot decide the result.
  fs::create_directories(folder.file("config-dirs"));
  std::error_code not_linked;
  // The program must really run under the odd name, since the entry is made from /proc/self/exe,
  // and a symbolic link would be resolved to the original path. A hard link costs no copying but
  // cannot cross file systems, hence the copy when it fails.
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), program, not_linked);
  if (not_linked) fs::copy_file(fs::read_symlink("/proc/self/exe"), program);

  gchar** environment = g_get_environ();
  const std::pair<const char*, std::string> variables[] = {
      {"HOME", home},
      {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_CONFIG_HOME", home + "/.config"},
      {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
      {"XDG_CONFIG_DIRS", folder.file("config-dirs")},
      {kPeerVariable, "1"},
  };
  // g_environ_setenv may move the array, so the returned pointer has to replace the old one each
  // time.
  for (const auto& [name, value] : variables) environment = g_environ_setenv(environment, name, value.c_str(), TRUE);
  // A desktop name would make GIO look at that desktop's own lists first. The GTEST variables
  // would pass this run's filter, sharding or report file on to the second process.
  for (const char* name :
       {"XDG_CURRENT_DESKTOP", "GTEST_FILTER", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_OUTPUT"})
    environment = g_environ_unsetenv(environment, name);

  const auto* self = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto peer =
      test::run_program({program, std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name()},
                        environment, G_SPAWN_DEFAULT);
  g_strfreev(environment);
  EXPECT_TRUE(peer.succeeded) << peer.output;
  // Success alone is not enough: a filter that matches no test can also end well, with nothing
  // run.
  EXPECT_THAT(peer.output, HasSubstr("[  PASSED  ] 1 test.")) << peer.output;

  const std::string entry = home + "/.local/share/applications/kelvanto-celdor.desktop";
  // Two layers of escaping meet here. Inside the quoted argument a quote, a dollar sign and a
  // backslash each get a backslash, and then the entry's string rules double every backslash. In
  // the file, a quote thus becomes two backslashes and a quote, and the single backslash at the
  // end of the folder's name becomes four.
  EXPECT_THAT(read_file(entry), HasSubstr("Exec=\"" + folder.path() +
                                          "/odd \\\\\"bin\\\\\" \\\\$PATH \\\\\\\\/celdor-unit-tests\" %f\n"));
  const auto validation = test::run_program({"desktop-file-validate", entry});
  EXPECT_TRUE(validation.succeeded) << validation.output;
  // The validator's text is searched as well, because it can print warnings and still report
  // success.
  EXPECT_THAT(validation.output, Not(HasSubstr("error"))) << validation.output;
  EXPECT_THAT(validation.output, Not(HasSubstr("warning"))) << validation.output;
}

}  // namespace
}  // namespace celdor
