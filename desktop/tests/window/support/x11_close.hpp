// Closing another process's window the way a window manager does (kept apart: Xlib's macros
// clash with other headers).
#pragma once

namespace celdor::test {

// Sends WM_DELETE_WINDOW to the top-level window whose _NET_WM_PID is `pid`; false if none.
bool close_window_of(int pid);

}  // namespace celdor::test
