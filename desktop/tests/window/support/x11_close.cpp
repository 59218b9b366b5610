/*
 * Walks the direct children of the root window over a short-lived X connection and sends a
 * WM_DELETE_WINDOW client message to each one whose _NET_WM_PID matches. The result says that a
 * message went out, not that a window closed, so a caller has to wait for the closing itself.
 */
#include "support/x11_close.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace celdor::test {

// Asks the windows of process `pid` to close, as a window manager does when the user closes it.
bool close_window_of(int pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool sent = false;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    // Xlib returns format-32 data as an array of unsigned long, whatever the width of long, hence
    // the cast. A window without the property gives zero items and is passed over.
    if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_window);
      event.xclient.data.l[1] = CurrentTime;
      // Also reaches the toolkit's hidden leader window, which ignores it.
      sent |= XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  // Closing the connection also flushes it, so the queued messages still reach the server.
  XCloseDisplay(display);
  return sent;
}

}  // namespace celdor::test
