// webview:list_webviews, webview:webview_position and webview:webview_size (the calling web view,
// in its window, in physical pixels). Not offered: the developer-tools toggle, since the built
// program's web views have no developer tools.
#include "platform/core_services/core_services.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// Windows are looked up by label on every call and never kept, since a window may come or go
// between calls. Only the host pointer is stored, so the host must outlive the service.
class WebviewService final : public Service {
 public:
  std::string_view name() const override { return "webview"; }

  void setup(const ServiceHost& host) override { host_ = &host; }

  bool handle(std::string_view operation, Invoke& call) override {
    if (!host_) return false;
    if (operation == "list_webviews") {
      json views = json::array();
      // Goes through the configured windows in their order and skips those that do not exist at
      // the moment.
      for (const auto& config : host_->config.windows) {
        if (Window* window = host_->windows.window(config.label))
          views.push_back({{"label", window->webview_label()}, {"window", window->label()}});
      }
      call.responder.resolve(views);
      return true;
    }
    if (operation != "webview_position" && operation != "webview_size") return false;
    // The caller's own web view label serves as the window's key, so a page can measure only
    // itself.
    Window* window = host_->windows.window(call.webview);
    if (!window || !window->web_view()) {
      call.responder.reject("web view not found: " + call.webview);
      return true;
    }
    GtkWidget* view = GTK_WIDGET(window->web_view());
    // The toolkit measures in logical pixels: at scale 2, a view 400 wide is reported as 800.
    const int scale = gtk_widget_get_scale_factor(view);
    if (operation == "webview_position") {
      int x = 0, y = 0;
      // The view's top left corner, relative to its toplevel window. If the toolkit cannot
      // translate it, nothing is stored and both stay 0.
      gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y);
      call.responder.resolve({{"x", x * scale}, {"y", y * scale}});
    } else {
      call.responder.resolve({{"width", gtk_widget_get_allocated_width(view) * scale},
                              {"height", gtk_widget_get_allocated_height(view) * scale}});
    }
    return true;
  }

 private:
  const ServiceHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace celdor::platform
