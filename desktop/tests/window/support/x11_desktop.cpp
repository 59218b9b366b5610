/*
 * Plays the other programs' side of two X11 conversations, each on an Xlib connection of its own:
 * a drag source that owns XdndSelection, and a keeper of _NET_WM_STATE. Neither has a thread or a
 * callback, so whatever arrives stays queued until pump() is called. A drag goes enter, move, then
 * drop or leave, with pump() in between to note the target's status and to hand over the data once
 * it is requested.
 */
#include "support/x11_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

namespace celdor::test {

// Gives 0 while the widget is unrealized, as it has no GdkWindow until then.
unsigned long x11_window_of(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface ? GDK_WINDOW_XID(surface) : 0;
}

XdndSource::XdndSource(std::string uri_list) : uri_list_(std::move(uri_list)) {
  display_ = XOpenDisplay(nullptr);
  // The window is never mapped; it exists to own the selection and to be the address the target
  // replies to.
  source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display_, XInternAtom(display_, "XdndSelection", False), source_, CurrentTime);
  XFlush(display_);
}

XdndSource::~XdndSource() {
  XDestroyWindow(display_, source_);
  XCloseDisplay(display_);
}

void XdndSource::send(unsigned long target, const char* type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display_, type, False);
  event.xclient.format = 32;
  // XDND messages from a source carry its window in the first slot, which tells the target where
  // to send XdndStatus and XdndFinished.
  event.xclient.data.l[0] = static_cast<long>(source_);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display_, target, False, NoEventMask, &event);
  XFlush(display_);
}

void XdndSource::enter(unsigned long target) {
  // The top byte holds the protocol version, 5. The lowest bit stays clear, meaning that the types
  // offered all fit in the three slots that follow; here one is used and two are 0.
  send(target, "XdndEnter", 5L << 24, static_cast<long>(XInternAtom(display_, "text/uri-list", False)), 0, 0);
}

void XdndSource::move(unsigned long target, int x, int y) {
  int root_x = 0, root_y = 0;
  ::Window child = 0;
  // XdndPosition wants root coordinates packed into one value, x in the upper 16 bits: a point at
  // 300, 200 on the root becomes 0x012C00C8.
  XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  send(target, "XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
       static_cast<long>(XInternAtom(display_, "XdndActionCopy", False)));
}

void XdndSource::drop(unsigned long target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

void XdndSource::leave(unsigned long target) { send(target, "XdndLeave", 0, 0, 0, 0); }

void XdndSource::pump() {
  const Atom uri_list = XInternAtom(display_, "text/uri-list", False);
  const Atom status = XInternAtom(display_, "XdndStatus", False);
  const Atom finished = XInternAtom(display_, "XdndFinished", False);
  // XPending never blocks, so the loop ends as soon as the queue is empty.
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor that the conversion was refused; it stays for any target but
      // text/uri-list.
      reply.xselection.property = None;
      if (request.target == uri_list) {
        // The data must be in place before the SelectionNotify goes out, because the requestor
        // reads the property on receiving it.
        XChangeProperty(display_, request.requestor, request.property, uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list_.data()), static_cast<int>(uri_list_.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
      XFlush(display_);
    } else if (event.type == ClientMessage && event.xclient.message_type == status) {
      ++statuses_;
      // Bit 0 says whether the target would take a drop at the last position, so a later status
      // overrides an earlier one.
      accepted_ = (event.xclient.data.l[1] & 1) != 0;
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      finished_ = true;
    }
  }
}

WindowStateKeeper::WindowStateKeeper() {
  display_ = XOpenDisplay(nullptr);
  // Requests go to the root window for whoever listens there: a window manager, here the test.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XFlush(display_);
}

WindowStateKeeper::~WindowStateKeeper() { XCloseDisplay(display_); }

int WindowStateKeeper::pump() {
  const Atom net_wm_state = XInternAtom(display_, "_NET_WM_STATE", False);
  int handled = 0;
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    // The mask on the root also brings events such as windows being created, mapped or moved;
    // these are dropped and not counted.
    if (event.type != ClientMessage || event.xclient.message_type != net_wm_state) continue;
    ++handled;
    const ::Window window = event.xclient.window;
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length of 64 is in 32-bit units, one for each atom. A window without the property starts
    // from an empty list.
    if (XGetWindowProperty(display_, window, net_wm_state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      states.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    const long action = event.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
    // One request can name two states, as maximising does with its horizontal and vertical halves;
    // 0 marks an unused slot. With only the first set, a toggle naming both removes the first and
    // adds the second.
    for (int i = 1; i <= 2; ++i) {
      const Atom state = static_cast<Atom>(event.xclient.data.l[i]);
      if (!state) continue;
      const auto found = std::ranges::find(states, state);
      const bool present = found != states.end();
      if (present && (action == 0 || action == 2)) states.erase(found);
      else if (!present && (action == 1 || action == 2)) states.push_back(state);
    }
    // The whole list is written back, even when empty or unchanged; the property change is what
    // tells the window's toolkit about its new state.
    XChangeProperty(display_, window, net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    XFlush(display_);
  }
  return handled;
}

}  // namespace celdor::test
