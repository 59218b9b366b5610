// A bar at the foot of the window, over the page, for what the program shows without stopping the
// user: a download's progress, a page that no longer answers.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// Adds a hidden bar holding `children` in a row (the first one takes the spare width) over
// `overlay`'s main child. The caller holds it, the window may destroy it first.
GObjectPtr<GtkWidget> add_foot_bar(GtkOverlay* overlay, std::initializer_list<GtkWidget*> children);

// Takes the bar out of the window, if it is still there.
void remove_foot_bar(GtkWidget* bar);

}  // namespace celdor::platform
