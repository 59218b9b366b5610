#include "platform/assembly/builder.hpp"

#include <gtk/gtk.h>

#include "platform/assembly/application.hpp"
#include "platform/browsing/spelling.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::dispatcher(CommandDispatcher dispatcher, std::vector<std::string> run_in_order) {
  dispatcher_ = std::move(dispatcher);
  run_in_order_ = std::move(run_in_order);
  return *this;
}

Builder& Builder::server_grants(ServerOrigin::Enabled enabled) {
  server_grants_ = std::move(enabled);
  return *this;
}

std::expected<std::unique_ptr<Application>, std::string> Builder::build(Context context) && {
  std::unique_ptr<Application> app(new Application(std::move(context), std::move(services_), std::move(state_),
                                                   std::move(dispatcher_), std::move(run_in_order_),
                                                   std::move(server_grants_)));
  if (auto started = app->start(); !started) return std::unexpected(started.error());
  return app;
}

std::expected<void, std::string> Builder::run(Context context) && {
  // Before the toolkit starts threads that may read the environment; the application does it
  // again as it starts, for one built without run().
  keep_spelling_words_in_data_folder(context.config);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialize GTK: cannot open display");
  auto app = std::move(*this).build(std::move(context));
  if (!app) return std::unexpected(app.error());
  if ((*app)->window_count() == 0) return {};

  const GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  (*app)->set_on_last_window_closed([loop = loop.get()] { g_main_loop_quit(loop); });
  g_main_loop_run(loop.get());
  // The application is not torn down: the process ends right after, and tasks may still be
  // waiting on other threads.
  (void)app->release();
  return {};
}

}  // namespace celdor::platform
