// Window tests run on the main thread with the window toolkit initialised, in a desktop of their
// own: a private home with the XDG folders in it (the toolkit reads them once, at start), and no
// session bus unless a test starts one. Nothing a test does reaches the developer's desktop.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  char* home = g_dir_make_tmp("celdor-window-tests-XXXXXX", nullptr);
  if (!home) {
    fprintf(stderr, "window tests cannot create their home folder\n");
    return 1;
  }
  const std::string root = home;
  g_free(home);
  // The caches stay where they were: web processes may still write to them once the tests are over.
  g_setenv("XDG_CACHE_HOME", g_get_user_cache_dir(), TRUE);
  g_setenv("HOME", root.c_str(), TRUE);
  for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "/.config"},
                                     {"XDG_DATA_HOME", "/.local/share"},
                                     {"XDG_STATE_HOME", "/.local/state"}}) {
    std::filesystem::create_directories(root + folder);
    g_setenv(name, (root + folder).c_str(), TRUE);
  }
  // GLib reads these once and keeps them: read here, before a test points XDG_DATA_HOME at a
  // folder of its own for the web view's data.
  g_get_user_config_dir();
  g_get_user_data_dir();
  g_get_user_state_dir();
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
  // Without a session bus there is neither dconf nor an accessibility bus to look for.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);

  int status = 1;
  if (gtk_init_check(nullptr, nullptr)) status = RUN_ALL_TESTS();
  else fprintf(stderr, "window tests need a display (make test starts Xvfb)\n");

  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
