/*
 * Checks the text that desktop_entry_text writes for a program path, first by comparing strings
 * and then through the readers that consume it. The string tests pin the whole entry and the
 * quoting of its Exec value. The later tests pass the same text through GLib's key-file and shell
 * parsers, desktop-file-validate and a real GIO launch. A path has to survive two layers of
 * escaping, the Exec quoting and then the key-file escapes, and each reader undoes them in the
 * opposite order.
 */
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "lib/associations/desktop_entry.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "run_program.hpp"
#include "test_files.hpp"

namespace celdor {
namespace {

using platform::GErrorPtr;
using platform::GObjectPtr;
using ::testing::HasSubstr;
using ::testing::Not;

// Returns the raw, still escaped text after Exec=. If no newline follows, the length wraps to a
// huge number and substr stops at the end of the entry.
std::string exec_value(const std::string& entry) {
  // The leading newline ties the match to the start of a line. The 6 below is the length of that
  // newline plus Exec=.
  const auto start = entry.find("\nExec=");
  if (start == std::string::npos) return "<no Exec line>";
  const auto value = start + 6;
  return entry.substr(value, entry.find('\n', value) - value);
}

TEST(AssociationEntry, IsTheEightLines) {
  EXPECT_EQ(desktop_entry_text("/usr/lib/kelvanto-celdor/kelvanto-celdor"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kelvanto Celdor\n"
            "Exec=/usr/lib/kelvanto-celdor/kelvanto-celdor %f\n"
            "MimeType=text/markdown;text/plain;\n"
            "Terminal=false\n"
            "Categories=Utility;Spreadsheet;\n"
            "Icon=kelvanto-celdor\n");
}

TEST(AssociationEntry, QuotesAndEscapesTheProgram) {
  // Quoting comes first and key-file escaping second, so a backslash in a path is doubled twice,
  // and $ becomes \$ and then \\$. A tab gets quotes as well as \t, while a carriage return is
  // escaped without quotes. A percent sign is doubled whether or not the value is quoted.
  const std::pair<std::string, std::string> cases[] = {
      {"kelvanto-celdor", "kelvanto-celdor %f"},
      {"/opt/a=b[1]+é,\xEF\xBF\xBD/x", "/opt/a=b[1]+é,\xEF\xBF\xBD/x %f"},
      {"/opt/100%/x", "/opt/100%%/x %f"},
      {"/opt/My App/x", "\"/opt/My App/x\" %f"},
      {"/opt/a\\b/x", "\"/opt/a\\\\\\\\b/x\" %f"},  // one backslash becomes four
      {"/opt/\"q\"/x", "\"/opt/\\\\\"q\\\\\"/x\" %f"},
      {"/opt/$HOME/`id`/x", "\"/opt/\\\\$HOME/\\\\`id\\\\`/x\" %f"},
      {"/opt/it's/x", "\"/opt/it's/x\" %f"},
      {"/opt/<a>|b&c;d~e*f?g#h(i)/x", "\"/opt/<a>|b&c;d~e*f?g#h(i)/x\" %f"},
      {"/opt/50% off/x", "\"/opt/50%% off/x\" %f"},
      {"/opt/a\tb\nc/x", "\"/opt/a\\tb\\nc/x\" %f"},
      {"/opt/a\rb/x", "/opt/a\\rb/x %f"},
      // Readers strip white space at the start of a value, form feed and vertical tab included.
      {"\f/opt/x", "\"\f/opt/x\" %f"},
      {"\v/opt/x", "\"\v/opt/x\" %f"},
  };
  for (const auto& [program, exec] : cases) EXPECT_EQ(exec_value(desktop_entry_text(program)), exec) << program;
}

// Key-file readers strip white space at the start of a value before they unescape it; a program
// whose name starts with a form feed lost it and named another file.
TEST(AssociationEntry, KeyFileReadersGetTheProgramBackWhateverItStartsWith) {
  // The last path holds the same characters in the middle, where no reader strips them. None of
  // the paths has a percent sign, because g_shell_parse_argv does not turn %% back into %.
  for (const std::string program : {"\f/opt/x", "\v/opt/x", " /opt/x", "\r/opt/x", "/opt/a\fb\vc/x"}) {
    const std::string entry = desktop_entry_text(program);
    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), g_key_file_unref);
    ASSERT_TRUE(g_key_file_load_from_data(keys.get(), entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) << entry;
    platform::GCharPtr exec(g_key_file_get_string(keys.get(), "Desktop Entry", "Exec", nullptr));
    ASSERT_NE(exec, nullptr) << entry;
    gint argc = 0;
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec.get(), &argc, &argv, nullptr)) << exec.get();
    // Takes over the vector and its strings, so that a failing ASSERT below, which returns at
    // once, does not leak them.
    std::unique_ptr<gchar*, decltype(&g_strfreev)> owned(argv, g_strfreev);
    ASSERT_EQ(argc, 2) << exec.get();
    EXPECT_EQ(std::string(argv[0]), program) << exec.get();
    // The shell parser knows nothing of field codes, so %f is still there as an argument of its
    // own.
    EXPECT_STREQ(argv[1], "%f");
  }
}

// The desktop's own readers take the entry as written for every odd program path: the validator
// accepts it, and GIO starts a probe there that records the arguments it was given.
TEST(AssociationEntry, ReadersStartTheProgramWithTheDocumentAsItsOnlyArgument) {
  test::TempDir folder;
  // Each launch gets this directory afresh. The path is pasted between single quotes in the probe
  // script, so it must not contain one.
  const std::string record = folder.file("record");
  // The name holds a space, a dollar sign and a field code to show that the document's path is not
  // split or expanded again once it replaces %f.
  const std::string document = folder.file("my notes 100% $HOME %f.md");
  test::write_file(document, "# notes\n");
  GObjectPtr<GFile> file(g_file_new_for_path(document.c_str()));
  platform::GCharPtr uri(g_file_get_uri(file.get()));
  // A list of one element on the stack that borrows the URI's text, so it must not be freed and
  // uri has to outlive the launches.
  GList uris{uri.get(), nullptr, nullptr};

  const std::string names[] = {"plain",   "with space", "back\\slash", "quote\"d",  "it's",
                               "$HOME",   "`id`",       "tab\there",   "new\nline", "a;b&c|d<e>f~g*h?i#j(k)",
                               "café ☕", "100%",       "%f %u"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // The odd name goes to the directory and the program inside it is plain, so the awkward
    // characters stand in the middle of the path.
    const std::string program = folder.file(name) + "/celdor";
    test::fs::create_directory(folder.file(name));
    // The probe writes its argument count, its own path and its first argument. It uses printf
    // without a newline so that the files can be compared byte for byte.
    test::write_file(program,
                     "#!/bin/sh\n"
                     "printf '%s' \"$#\" > '" +
                         record +
                         "/count'\n"
                         "printf '%s' \"$0\" > '" +
                         record +
                         "/0'\n"
                         "printf '%s' \"$1\" > '" +
                         record + "/1'\n");
    ::chmod(program.c_str(), 0755);
    const std::string entry = desktop_entry_text(program);

    const std::string entry_file = folder.file("kelvanto-celdor.desktop");
    test::write_file(entry_file, entry);
    const auto validation = test::run_program({"desktop-file-validate", entry_file});
    EXPECT_TRUE(validation.succeeded) << validation.output << entry;
    // The validator can exit with success and still print warnings, so its output is searched as
    // well.
    EXPECT_THAT(validation.output, Not(HasSubstr("error"))) << entry;
    EXPECT_THAT(validation.output, Not(HasSubstr("warning"))) << entry;

    // GIO looks for the program before it turns %% back into %, so it refuses any path with a %.
    if (name.find('%') != std::string::npos) continue;

    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), g_key_file_unref);
    ASSERT_TRUE(g_key_file_load_from_data(keys.get(), entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) << entry;
    GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_keyfile(keys.get()));
    ASSERT_NE(app, nullptr) << entry;
    test::fs::create_directory(record);
    // Started as our own child and waited for, so that no probe outlives the test.
    GPid pid = 0;
    GError* raw_error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to the waitpid below, and the callback stores its
    // process id through the pointer to pid.
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        app.get(), &uris, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
        nullptr, [](GDesktopAppInfo*, GPid child, gpointer out) { *static_cast<GPid*>(out) = child; }, &pid,
        &raw_error);
    // Wrapped before the first ASSERT, so that the error is freed even when the test returns
    // there.
    GErrorPtr error(raw_error);
    ASSERT_TRUE(launched) << (error ? error->message : "") << "\n" << entry;
    ASSERT_GT(pid, 0);
    // The three files are complete only once the script has ended, so the wait has to come before
    // they are read.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    g_spawn_close_pid(pid);

    EXPECT_EQ(test::read_file(record + "/count"), "1") << entry;
    EXPECT_EQ(test::read_file(record + "/0"), program) << entry;
    EXPECT_EQ(test::read_file(record + "/1"), document) << entry;
    // Clears the answers, so that a probe that fails to start in the next round cannot pass on old
    // files.
    test::fs::remove_all(record);
  }
}

}  // namespace
}  // namespace celdor
