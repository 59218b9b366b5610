// window:<query> about the calling window; sizes and positions in physical pixels. Offered: the
// window list, scale factor, inner and outer position and size, title, theme, the state queries,
// the monitors, and the maximise toggle. Not offered: the cursor position (the pointer's place on
// the screen is not known on every desktop; pages have their own pointer events), and the
// activity name and scene identifier, which have no meaning on a Linux desktop.
#include <algorithm>
#include <functional>
#include <map>

#include "platform/bridge/args.hpp"
#include "platform/core_services/core_services.hpp"
#include "platform/window/color_scheme.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// The toolkit's whole-number factor from logical to physical pixels.
int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// Takes logical pixels and answers in physical ones: (10, 20) at scale 2 becomes x 20, y 40.
// Callers must not scale beforehand.
json point(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }
json extent(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }

// A window has no surface until it is realized. The empty state returned then makes the queries
// that test its bits answer false.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface ? gdk_window_get_state(surface) : GdkWindowState{};
}

// The rectangle including the window manager's decorations, in logical pixels; all zeros while the
// window has no surface.
GdkRectangle frame_of(GtkWindow* window) {
  GdkRectangle frame{};
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_frame_extents(surface, &frame);
  return frame;
}

// Null in, JSON null out, so callers can pass on the toolkit's answer unchecked. Position and size
// are multiplied by the monitor's own scale, not the window's: an area of 1920 by 1080 at scale 2
// is reported as 3840 by 2160. The name is null when the model is unknown.
json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"position", point(area.x, area.y, scale)},
          {"size", extent(area.width, area.height, scale)},
          {"scale", scale}};
}

// Takes physical pixels, so each monitor's logical area is scaled before the comparison, in the
// same way as monitor_json reports it. The right and bottom edges are left out: with two monitors
// side by side at scale 1, the first from 0 and 1920 wide, x = 1919.5 is on the first and x = 1920
// on the second. The first match in the display's order wins; a point on no monitor gives null.
json monitor_at(GdkDisplay* display, double x, double y) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    if (x >= area.x * scale && x < (area.x + area.width) * scale && y >= area.y * scale &&
        y < (area.y + area.height) * scale)
      return monitor_json(monitor);
  }
  return nullptr;
}

using Query = std::function<json(GtkWindow*)>;

// The queries that need only the window. The table is built on first use and the same object is
// returned each time, which lets handle compare an iterator from one call with the end from
// another. The functions do not check their window: handle must pass one that exists.
const std::map<std::string_view, Query>& queries() {
  static const std::map<std::string_view, Query> table = {
      {"scale_factor", [](GtkWindow* w) { return json(scale_of(w)); }},
      {"inner_position",
       [](GtkWindow* w) {
         // The origin of the window's surface on the screen; stays at 0, 0 while there is no
         // surface.
         int x = 0, y = 0;
         if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(surface, &x, &y);
         return point(x, y, scale_of(w));
       }},
      {"outer_position",
       [](GtkWindow* w) {
         const GdkRectangle frame = frame_of(w);
         return point(frame.x, frame.y, scale_of(w));
       }},
      {"inner_size",
       [](GtkWindow* w) {
         int width = 0, height = 0;
         // Leaves out the window manager's frame, which outer_size counts in.
         gtk_window_get_size(w, &width, &height);
         return extent(width, height, scale_of(w));
       }},
      {"outer_size",
       [](GtkWindow* w) {
         const GdkRectangle frame = frame_of(w);
         return extent(frame.width, frame.height, scale_of(w));
       }},
      {"title",
       [](GtkWindow* w) {
         const char* title = gtk_window_get_title(w);
         // An untitled window may give a null pointer, which cannot be made into JSON text; pages
         // get an empty string.
         return json(title ? title : "");
       }},
      {"theme", [](GtkWindow*) { return json(ColorScheme::dark() ? "dark" : "light"); }},
      {"is_fullscreen", [](GtkWindow* w) { return json((state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0); }},
      {"is_minimized", [](GtkWindow* w) { return json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0); }},
      {"is_maximized", [](GtkWindow* w) { return json(gtk_window_is_maximized(w) != FALSE); }},
      {"is_focused", [](GtkWindow* w) { return json(gtk_window_is_active(w) != FALSE); }},
      {"is_decorated", [](GtkWindow* w) { return json(gtk_window_get_decorated(w) != FALSE); }},
      {"is_resizable", [](GtkWindow* w) { return json(gtk_window_get_resizable(w) != FALSE); }},
      // A window the user cannot resize cannot be maximised either.
      {"is_maximizable", [](GtkWindow* w) { return json(gtk_window_get_resizable(w) != FALSE); }},
      // Nothing in the toolkit keeps a window from being minimised.
      {"is_minimizable", [](GtkWindow*) { return json(true); }},
      {"is_closable", [](GtkWindow* w) { return json(gtk_window_get_deletable(w) != FALSE); }},
      {"is_visible", [](GtkWindow* w) { return json(gtk_widget_is_visible(GTK_WIDGET(w)) != FALSE); }},
      {"is_enabled", [](GtkWindow* w) { return json(gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE); }},
      {"is_always_on_top", [](GtkWindow* w) { return json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0); }},
      {"current_monitor",
       [](GtkWindow* w) {
         GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w));
         // Without a surface the window is on no monitor yet, so the answer is null.
         return surface
                    ? monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(w)), surface))
                    : json(nullptr);
       }},
      {"primary_monitor",
       [](GtkWindow* w) {
         // Some desktops name no primary monitor; the null then passes through monitor_json to the
         // page.
         return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w))));
       }},
      {"available_monitors",
       [](GtkWindow* w) {
         GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
         json monitors = json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
           monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
         return monitors;
       }},
  };
  return table;
}

// Queries come from the table; the branches in handle cover what needs arguments, changes the
// window or is not about one window. As the host pointer is kept and not a copy, the host must
// outlive the service.
class WindowService final : public Service {
 public:
  std::string_view name() const override { return "window"; }

  void setup(const ServiceHost& host) override { host_ = &host; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (!host_) return false;
    if (operation == "list_windows") {
      json labels = json::array();
      // Configured labels in their order, without those whose window does not exist now.
      for (const auto& config : host_->config.windows)
        if (host_->windows.window(config.label)) labels.push_back(config.label);
      call.responder.resolve(labels);
      return true;
    }
    const auto query = queries().find(operation);
    // These two are not in the table: one takes arguments, the other acts on the window. Both must
    // be named here as well as handled below, or they would be refused as unknown. The check comes
    // before the window lookup, so an unknown operation returns false even when the caller has no
    // window.
    const bool known =
        query != queries().end() || operation == "monitor_from_point" || operation == "internal_toggle_maximize";
    if (!known) return false;
    Window* window = host_->windows.window(call.webview);
    if (!window || !window->gtk_window()) {
      call.responder.reject("window not found: " + call.webview);
      return true;
    }
    GtkWindow* gtk_window = window->gtk_window();
    if (query != queries().end()) {
      call.responder.resolve(query->second(gtk_window));
    } else if (operation == "monitor_from_point") {
      auto x = number_arg(call, "x");
      // When x is bad, y takes over its error, so the one check below covers both and `*x` is read
      // only when it holds a value.
      auto y = x ? number_arg(call, "y") : x;
      if (!y) {
        call.responder.reject(y.error());
        return true;
      }
      call.responder.resolve(monitor_at(gtk_widget_get_display(GTK_WIDGET(gtk_window)), *x, *y));
    } else {
      // A window of fixed size is left alone, in line with is_maximizable, and the call still
      // succeeds with null.
      if (gtk_window_get_resizable(gtk_window)) {
        // Both calls only ask the window manager, which may act later or not at all. The null
        // answer therefore does not mean that the state has changed; a page has to query
        // is_maximized for that.
        if (gtk_window_is_maximized(gtk_window)) gtk_window_unmaximize(gtk_window);
        else gtk_window_maximize(gtk_window);
      }
      call.responder.resolve_null();
    }
    return true;
  }

 private:
  const ServiceHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace celdor::platform
