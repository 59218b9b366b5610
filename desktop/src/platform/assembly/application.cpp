/*
 * Builds the parts of a running program in the order they depend on each other, and takes them
 * down in a chosen order. start() makes one web context, the features that act on pages, the
 * service host, and then the windows, which all share that context. Each window, configured or
 * opened by a page, goes through watch() before it joins windows_. Page calls arrive at route(),
 * which picks a service by the command's prefix or falls back on the program's dispatcher.
 */
#include "platform/assembly/application.hpp"

#include <algorithm>

#include "platform/assets/app_scheme.hpp"
#include "platform/bridge/bridge.hpp"
#include "platform/browsing/spelling.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/main_thread.hpp"
#include "platform/core/paths.hpp"
#include "platform/core/website_data.hpp"
#include "platform/core_services/core_services.hpp"
#include "platform/protocol/bridge_messages.hpp"
#include "platform/services/file_chooser.hpp"

namespace celdor::platform {
namespace {

// Owned by the signal connection made in start(), so it outlives that function and serves each
// later web process.
struct ExtensionSetup {
  std::string directory;
  std::string interface_script;
  bool install_interface;
};

// WebKit emits this signal when it is about to launch a web process, the moment at which the
// directory and the start-up data must be set for that process.
void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
  const auto* setup = static_cast<const ExtensionSetup*>(data);
  webkit_web_context_set_web_extensions_directory(context, setup->directory.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(protocol::kExtensionSetupType, setup->install_interface, setup->interface_script.c_str()));
}

// Website data belongs to the context, not to a window, so the first configured window's settings
// decide for all; with no windows the defaults apply.
GObjectPtr<WebKitWebContext> make_web_context(const Context& context) {
  const WebViewConfig webview =
      context.config.windows.empty() ? WebViewConfig{} : context.config.windows.front().webview;
  auto manager = make_website_data(context.config.identity.identifier, webview);
  return adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

Application::Application(Context context, std::vector<std::unique_ptr<Service>> services, StateRegistry state,
                         CommandDispatcher dispatcher, std::vector<std::string> run_in_order,
                         ServerOrigin::Enabled server_grants)
    : context_(std::move(context)),
      services_(core_services()),
      state_(std::move(state)),
      dispatcher_(std::move(dispatcher)),
      run_in_order_(std::move(run_in_order)),
      server_grants_(std::move(server_grants)) {
  // The framework's own operations come first; the program's services follow in their order.
  for (auto& service : services) services_.push_back(std::move(service));
}

Application::~Application() {
  // Downloads first (they name windows), then the windows: their web views belong to the web context.
  downloads_.reset();
  top_navigation_.reset();
  // Before certificates_, which it was constructed with.
  load_failures_.reset();
  certificates_.reset();
  external_links_.reset();
  context_menu_.reset();
  permission_requests_.reset();
  notifications_.reset();
  file_inputs_.reset();
  popups_.reset();
  windows_.clear();
  spelling_.reset();  // its handlers went with the web views
  // Then the tasks: those still waiting are woken and end before the services they use go.
  tasks_.shutdown();
}

// Fails only when the web-process extension is missing, before anything has been built. The
// callbacks made here capture `this`, so the application must stay at one address from now on.
std::expected<void, std::string> Application::start() {
  set_main_thread();

  auto extension_dir = web_extension_dir();
  if (!extension_dir) return std::unexpected("the script bridge's web-process extension was not found");

  // A copy, so the context keeps its own list; the services' scripts follow in service order, the
  // framework's first.
  std::vector<std::string> bundles = context_.script_bundles;
  for (const auto& service : services_)
    if (!service->script().empty()) bundles.emplace_back(service->script());

  // Before the web context, whose spell checker reads it, and whose processes inherit it.
  keep_spelling_words_in_data_folder(context_.config);
  web_context_ = make_web_context(context_);
  connect_owned(web_context_.get(), "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
                std::make_unique<ExtensionSetup>(*extension_dir, compose_interface_script(bundles),
                                                 context_.config.security.global_interface));
  register_app_scheme(web_context_.get(), context_.assets, context_.config.security.csp);
  color_scheme_ = std::make_unique<ColorScheme>();
  top_navigation_ = std::make_unique<TopNavigation>();
  downloads_ = std::make_unique<Downloads>(*this, tasks_, find_service<FileChooserService>(services_),
                                           context_.config.identity.identifier, web_context_.get());
  // Without a data folder no file path is passed on, rather than a path built from nothing.
  const auto data_dir = web_data_dir(context_.config.identity.identifier);
  certificates_ = std::make_unique<CertificateExceptions>(
      web_context_.get(),
      TrustedCertificates(data_dir ? std::optional(*data_dir + "/" + kTrustedCertificatesFileName) : std::nullopt));
  load_failures_ = std::make_unique<LoadFailures>(
      events_, context_.failure_page.empty() ? std::string() : resolve_app_url(context_.failure_page), *certificates_);
  external_links_ = std::make_unique<ExternalLinks>(*this, context_.acl);
  context_menu_ = std::make_unique<ContextMenu>(*this, context_.acl, *downloads_);
  permission_requests_ = std::make_unique<PermissionRequests>(*this);
  // The packaging names the launcher and the icons after the package.
  const auto& config = context_.config;
  notifications_ = std::make_unique<DesktopNotifications>(
      *this, NotifierIdentity{config.identity.product_name, config.package.name, config.package.name});
  file_inputs_ = std::make_unique<FileInputs>(*this);
  popups_ = std::make_unique<Popups>([this](Window& opener) { return open_popup(opener); });
  spelling_ = std::make_unique<SpellingAfterFirstPage>(web_context_.get());

  host_ = std::make_unique<ServiceHost>(ServiceHost{
      .config = context_.config,
      .acl = context_.acl,
      .windows = *this,
      .tasks = tasks_,
      .events = events_,
      .load_failures = *load_failures_,
      .certificates = *certificates_,
      .state = state_,
      .restart_window = [this](std::string_view label) { restart_window(label); },
      .services = services_,
  });
  // Runs once every service is in the list and before any window exists, so no page can call a
  // service that has not been set up.
  for (const auto& service : services_) service->setup(*host_);

  for (const auto& config : context_.config.windows) {
    auto window = Window::create(config, web_context_.get(), context_.default_icon, server_grants_,
                                 [this](Window* closed) { on_window_closed(closed); });
    // Must come before load(), so that the handlers are in place for the very first navigation.
    watch(*window);
    // Keeps the label, not the window: restart_window() looks it up anew and does nothing if that
    // window has gone.
    window->offer_way_back([this, label = config.label] { restart_window(label); });
    events_.attach(*window);
    window->load(resolve_app_url(config.url));
    window->show();
    windows_.push_back(std::move(window));
  }
  return {};
}

// Runs before the window is added to windows_, so window_of() and window() do not find it yet.
void Application::watch(Window& window) {
  connect_bridge(*this, window);
  top_navigation_->watch(window);  // before the downloads: a refused top load is no download
  downloads_->watch(window);
  load_failures_->watch(window);
  external_links_->watch(window);
  context_menu_->watch(window);
  permission_requests_->watch(window);
  notifications_->watch(window);
  file_inputs_->watch(window);
  popups_->watch(window);
  spelling_->watch(window);
  // Last: a response the others refuse or save does not leave the page.
  window.close_guard().watch_navigations();
}

// Allows one popup per opener. If "main" already has a window whose opener_label() is "main", that
// one is brought forward and null is returned, so no second window is made.
WebKitWebView* Application::open_popup(Window& opener) {
  for (const auto& window : windows_)
    if (window->opener_label() == opener.label()) {
      if (window->gtk_window()) gtk_window_present(window->gtk_window());
      return nullptr;
    }
  auto popup =
      Window::create_popup(opener, context_.default_icon, [this](Window* closed) { on_window_closed(closed); });
  watch(*popup);
  // Taken before the move below empties `popup`; the Window itself does not move, so the pointer
  // stays good.
  WebKitWebView* view = popup->web_view();
  windows_.push_back(std::move(popup));
  return view;
}

Window* Application::window_of(const WebKitWebView* view) const {
  auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->web_view() == view; });
  return it == windows_.end() ? nullptr : it->get();
}

void Application::restart_window(std::string_view label) {
  if (Window* found = window(label)) found->restart(resolve_app_url(found->config().url));
}

Window* Application::window(std::string_view label) const {
  auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->label() == label; });
  return it == windows_.end() ? nullptr : it->get();
}

void Application::on_window_closed(Window* window) {
  // The windows its pages opened go with it (as their own, without a word).
  const std::string label = window->label();
  // Closing "main" removes it and each window whose opener label is "main"; closing such a popup
  // leaves "main" open. `window` is only compared here, never dereferenced, as it may already be
  // gone.
  const auto closing = [&](const auto& w) { return w.get() == window || w->opener_label() == label; };
  std::erase_if(windows_, closing);
  // The callback is empty until Builder::run() sets it, so an application that was only built
  // closes its last window without it.
  if (windows_.empty() && on_last_window_closed_) on_last_window_closed_();
}

bool Application::runs_in_order(std::string_view command) const {
  return std::ranges::find(run_in_order_, command) != run_in_order_.end();
}

// What a handler throws answers its call, on whichever thread it runs.
void Application::route(Invoke call) try {
  // Splits at the first colon: "window:title" gives the prefix "window" and the operation "title".
  // A name without a colon goes to the program's dispatcher, and one with a colon never does.
  const auto colon = call.command.find(':');
  if (colon != std::string::npos) {
    // Both views point into call.command, so the string must stay unchanged while services are
    // being tried.
    const std::string_view prefix = std::string_view(call.command).substr(0, colon);
    const std::string_view operation = std::string_view(call.command).substr(colon + 1);
    // A service that returns false passes the call on, so several may share a prefix and the
    // earlier one has first choice. It must leave the responder usable, since the rejection below
    // may still need it.
    for (const auto& service : services_)
      if (service->name() == prefix && service->handle(operation, call)) return;
  } else if (dispatcher_ && dispatcher_(*host_, call)) {
    return;
  }
  call.responder.reject(not_found_message(call.command));
} catch (...) {
  // `call` is a parameter, so it is still alive in the handler of a function try block, where
  // locals such as the views are not.
  call.responder.reject_thrown(std::current_exception());
}

}  // namespace celdor::platform
