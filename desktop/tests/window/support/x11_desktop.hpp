// What other programs on an X11 desktop do to a window, done from the test on a connection of
// its own: drag files onto it (the XDND protocol) and, in place of the window manager that bare
// Xvfb lacks, carry out its state requests (maximise). Kept apart: Xlib's macros clash with
// other headers.
#pragma once

#include <gtk/gtk.h>

#include <string>

struct _XDisplay;  // Xlib names its Display so

namespace celdor::test {

// The X window of a top-level GTK window.
unsigned long x11_window_of(GtkWindow* window);

// A drag source in another "program", offering `uri_list` as text/uri-list.
class XdndSource {
 public:
  explicit XdndSource(std::string uri_list);
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  // Each sends one message of the protocol to the top-level X window `target`.
  void enter(unsigned long target);
  void move(unsigned long target, int x, int y);  // x, y: inside the target, in its pixels
  void drop(unsigned long target);
  void leave(unsigned long target);

  // Answers the target's requests for the data and notes its replies; call it while waiting.
  void pump();
  int statuses() const { return statuses_; }
  bool accepted() const { return accepted_; }
  bool finished() const { return finished_; }

 private:
  void send(unsigned long target, const char* type, long l1, long l2, long l3, long l4);
  _XDisplay* display_ = nullptr;
  unsigned long source_ = 0;
  std::string uri_list_;
  int statuses_ = 0;
  bool accepted_ = false;
  bool finished_ = false;
};

// Carries out _NET_WM_STATE requests (add, remove, toggle) by setting the window's state
// property, as a window manager does.
class WindowStateKeeper {
 public:
  WindowStateKeeper();
  ~WindowStateKeeper();
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

  // Carries out the requests that have come; call it while waiting. Returns how many there were.
  int pump();

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace celdor::test
