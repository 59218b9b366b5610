// celdor-close-window PID: asks the windows of process PID to close, as a window manager does
// when the user closes them. The install and package checks close the program with it.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "support/x11_close.hpp"

int main(int argc, char** argv) {
  int pid = 0;
  if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), pid).ec != std::errc{} || pid <= 0) {
    std::fputs("usage: celdor-close-window PID\n", stderr);
    return 2;
  }
  // The window may still be on its way to the screen.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (celdor::test::close_window_of(pid)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "celdor-close-window: no window of process %d\n", pid);
  return 1;
}
