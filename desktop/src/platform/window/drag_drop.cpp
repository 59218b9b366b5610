/*
 * Turns the toolkit's drag signals on a web view into enter, over, drop and leave events. A drag's
 * first motion asks for its file list, and enter waits for that data so that it can carry the
 * paths; a drop asks again and is reported from its own answer. The signal handlers share one
 * DropWatch, which the view owns. Its queue of requests tells what each answer was asked for, so
 * answers are taken to come in the order of asking.
 */
#include "platform/window/drag_drop.hpp"

#include <deque>

#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

using TargetListPtr = Holder<GtkTargetList, gtk_target_list_unref>;

// `entered` turns true once enter has been reported; over and leave are reported only after that.
struct DropWatch {
  std::function<void(const DropEvent&)> handler;
  TargetListPtr file_list{gtk_target_list_new(nullptr, 0)};
  GObjectPtr<GdkDragContext> drag;     // the drag being followed
  GObjectPtr<GdkDragContext> retired;  // the one before: its late data is dropped
  std::deque<bool> requests;           // data asked for and not yet come: true for the drop's
  bool entered = false;
  double x = 0, y = 0;
  guint pending_leave = 0;

  DropWatch() { gtk_target_list_add_uri_targets(file_list.get(), 0); }
  ~DropWatch() {
    // The idle callback keeps a bare pointer to this watch, so it must go first.
    if (pending_leave) g_source_remove(pending_leave);
  }

  void emit(DropEvent::Kind kind, std::vector<std::string> paths = {}) {
    handler(DropEvent{kind, std::move(paths), x, y});
  }

  // Forgets the drag but holds it as `retired`, so that on_data can recognise and swallow its late
  // data. Holding it also keeps its address from being reused by a new drag, which the pointer
  // comparisons rely on.
  void end() {
    if (pending_leave) g_source_remove(pending_leave);
    pending_leave = 0;
    retired = std::move(drag);
    requests.clear();
    entered = false;
  }

  void place(GtkWidget* widget, int widget_x, int widget_y) {
    // The toolkit counts in logical pixels: at scale 2, a pointer at (100, 40) is reported at
    // (200, 80).
    const int scale = gtk_widget_get_scale_factor(widget);
    x = widget_x * scale;
    y = widget_y * scale;
  }
};

bool takes(GtkWidget* widget, GdkDragContext* context, const DropWatch& watch) {
  // A drag has a source widget here only if it began inside this program.
  return !gtk_drag_get_source_widget(context) &&
         gtk_drag_dest_find_target(widget, context, watch.file_list.get()) != GDK_NONE;
}

void request_files(GtkWidget* widget, GdkDragContext* context, guint time, DropWatch& watch, bool for_drop) {
  // Queued before asking, so that on_data finds the request however soon the answer comes.
  watch.requests.push_back(for_drop);
  gtk_drag_get_data(widget, context, gtk_drag_dest_find_target(widget, context, watch.file_list.get()), time);
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  const GStrvPtr uris(gtk_selection_data_get_uris(data));
  for (gchar** uri = uris.get(); uri && *uri; ++uri) {
    // Gives null for a URI that is no local file, such as a web link, which is then skipped.
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(GCharPtr(g_utf8_make_valid(path.get(), -1)).get());
  }
  return paths;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data) {
  auto& watch = *static_cast<DropWatch*>(data);
  if (!takes(widget, context, watch)) return FALSE;
  watch.place(widget, x, y);
  // Another context means another drag: the old state is dropped and the files are asked for, once
  // per drag and not at each motion. Until they come, motions report nothing.
  if (watch.drag.get() != context) {
    watch.end();
    watch.drag = retain(context);
    request_files(widget, context, time, watch, false);
  } else if (watch.entered) {
    watch.emit(DropEvent::Kind::over);
  }
  const GdkDragAction offered = gdk_drag_context_get_actions(context);
  gdk_drag_status(context,
                  (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context), time);
  return TRUE;
}

// The toolkit says "leave" just before every drop too: only a leave that no drop follows at once
// is one.
void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto& watch = *static_cast<DropWatch*>(data);
  if (watch.drag.get() != context) return;
  // The view's own handling is kept out of this leave, as on_motion kept it out of the drag by
  // returning TRUE.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (watch.pending_leave) return;
  // Waits until the main loop is idle: a drop that comes first removes this source and the drag
  // goes on.
  watch.pending_leave = g_idle_add(
      [](gpointer data) -> gboolean {
        auto& watch = *static_cast<DropWatch*>(data);
        watch.pending_leave = 0;
        if (watch.entered) watch.emit(DropEvent::Kind::leave);
        watch.end();
        return G_SOURCE_REMOVE;
      },
      &watch);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data) {
  auto& watch = *static_cast<DropWatch*>(data);
  if (!takes(widget, context, watch)) return FALSE;
  // Left to run, the pending leave would end the drag, and the drop's data would then be swallowed
  // as late.
  if (watch.pending_leave) g_source_remove(watch.pending_leave);
  watch.pending_leave = 0;
  if (watch.drag.get() != context) {
    watch.end();
    watch.drag = retain(context);
  }
  watch.place(widget, x, y);
  request_files(widget, context, time, watch, true);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto& watch = *static_cast<DropWatch*>(data);
  if (watch.retired.get() == context) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    return;
  }
  // Data that was not asked for here goes on to the page.
  if (watch.drag.get() != context || watch.requests.empty()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const bool for_drop = watch.requests.front();
  watch.requests.pop_front();
  auto paths = local_paths(selection);
  // Enter comes before drop even when the drop's data is the first to arrive: that one answer then
  // reports both. With a motion's request answered first, it reports enter and the next one
  // reports drop.
  if (!watch.entered) {
    watch.entered = true;
    watch.emit(DropEvent::Kind::enter, paths);
  }
  if (for_drop) {
    watch.emit(DropEvent::Kind::drop, std::move(paths));
    // The drop succeeded, and the source is told not to delete its files (the FALSE).
    gtk_drag_finish(context, TRUE, FALSE, time);
    watch.end();
  }
}

}  // namespace

// To be called once per view: the key below holds one watch, and the connected handlers keep a
// bare pointer to it.
void watch_file_drops(WebKitWebView* view, std::function<void(const DropEvent&)> handler) {
  auto owned = std::make_unique<DropWatch>();
  owned->handler = std::move(handler);
  DropWatch* watch = owned.get();
  // The view keeps the watch, and deletes it as it goes.
  auto [data, drop_watch] = owned_data(std::move(owned));
  g_object_set_data_full(G_OBJECT(view), "celdor-drop-watch", data, drop_watch);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), watch);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), watch);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), watch);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), watch);
}

}  // namespace celdor::platform
