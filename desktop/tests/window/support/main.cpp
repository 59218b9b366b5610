// Window tests run on the main thread with the window toolkit initialised.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(nullptr, nullptr)) {
    fprintf(stderr, "window tests need a display (make test starts Xvfb)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
