// The running application: its context, services, state, windows and the road of every page call.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assembly/context.hpp"
#include "platform/bridge/call_router.hpp"
#include "platform/browsing/context_menu.hpp"
#include "platform/browsing/desktop_notifications.hpp"
#include "platform/browsing/external_links.hpp"
#include "platform/browsing/file_inputs.hpp"
#include "platform/browsing/permission_requests.hpp"
#include "platform/browsing/popups.hpp"
#include "platform/browsing/spelling.hpp"
#include "platform/browsing/top_navigation.hpp"
#include "platform/connection/certificate_exceptions.hpp"
#include "platform/connection/load_failures.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/state_registry.hpp"
#include "platform/downloads/downloads.hpp"
#include "platform/events/event_hub.hpp"
#include "platform/services/service.hpp"
#include "platform/tasks/task_runtime.hpp"
#include "platform/window/color_scheme.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Application final : public WindowLookup, public CallRouter {
 public:
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const Context& context() const { return context_; }

  // Sends the window `label` back to its first page, which then chooses where it goes as at
  // start-up; the server it trusts is chosen again the same way. Nothing when there is none.
  void restart_window(std::string_view label);
  Window* window(std::string_view label) const override;
  Window* window_of(const WebKitWebView* view) const override;
  std::size_t window_count() const { return windows_.size(); }

  const Acl& acl() const override { return context_.acl; }
  TaskRuntime& tasks() override { return tasks_; }
  bool runs_in_order(std::string_view command) const override;
  void route(Invoke call) override;

  void set_call_observer(CallObserver observer) { call_observer_ = std::move(observer); }
  const CallObserver& call_observer() const override { return call_observer_; }

  // Called when the event loop should end once the last window has gone.
  void set_on_last_window_closed(std::function<void()> callback) { on_last_window_closed_ = std::move(callback); }

 private:
  friend class Builder;
  Application(Context context, std::vector<std::unique_ptr<Service>> services, StateRegistry state,
              CommandDispatcher dispatcher, std::vector<std::string> run_in_order, ServerOrigin::Enabled server_grants);
  std::expected<void, std::string> start();
  // Everything the program does for a window's pages, for a window of its own or a page's.
  void watch(Window& window);
  // The window a page of `opener` asked for, made and watched; null when it has one already,
  // which is shown instead.
  WebKitWebView* open_popup(Window& opener);
  void on_window_closed(Window* window);

  Context context_;
  std::vector<std::unique_ptr<Service>> services_;
  TaskRuntime tasks_;  // after the services: its tasks use them until it has shut down
  StateRegistry state_;
  CommandDispatcher dispatcher_;
  std::vector<std::string> run_in_order_;
  ServerOrigin::Enabled server_grants_;
  GObjectPtr<WebKitWebContext> web_context_;
  EventHub events_;
  std::unique_ptr<ColorScheme> color_scheme_;
  std::unique_ptr<TopNavigation> top_navigation_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<CertificateExceptions> certificates_;
  std::unique_ptr<LoadFailures> load_failures_;
  std::unique_ptr<ExternalLinks> external_links_;
  std::unique_ptr<ContextMenu> context_menu_;
  std::unique_ptr<PermissionRequests> permission_requests_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<FileInputs> file_inputs_;
  std::unique_ptr<Popups> popups_;
  std::unique_ptr<SpellingAfterFirstPage> spelling_;
  std::unique_ptr<ServiceHost> host_;  // once the features it lends exist
  std::vector<std::unique_ptr<Window>> windows_;
  std::function<void()> on_last_window_closed_;
  CallObserver call_observer_;
};

}  // namespace celdor::platform
