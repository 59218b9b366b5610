/*
 * Starts the program and does not return to its caller. run() gives a Builder the services, the
 * state and the dispatcher, then builds the context and stays in the builder's event loop until
 * the last window closes. Both ways out pass through end_process(): fail() with status 101, the
 * normal end with 0.
 */
#include "lib/startup/run.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "lib/app_state.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/settings/user_config.hpp"
#include "lib/startup/app_context.hpp"
#include "lib/startup/services.hpp"
#include "lib/startup/startup_document.hpp"
#include "platform/assembly/builder.hpp"

namespace celdor {
namespace {

constexpr const char* kRunFailed = "erreur lors de l'exécution de l'application";

// Ends the process at once: chooser tasks may still be waiting on other threads, and nothing is
// saved at exit.
[[noreturn]] void end_process(int status) {
  // _exit runs no exit handlers and flushes no stdio buffers, so buffered output would be lost
  // without this.
  std::fflush(nullptr);
  _exit(status);
}

[[noreturn]] void fail(const std::string& description) {
  std::fprintf(stderr, "%s: %s\n", kRunFailed, description.c_str());
  end_process(101);
}

}  // namespace

void run(int argc, char** argv) {
  auto startup_path = startup_document(argc, argv);

  platform::Builder builder;
  add_services(builder);
  builder.manage(std::make_shared<AppState>(std::move(startup_path)));
  builder.dispatcher([](const platform::ServiceHost& host, platform::Invoke& call) { return dispatch(&host, call); },
                     commands_run_in_order());
  builder.server_grants(server_grants_enabled);

  auto context = app_context();
  if (!context) fail("the application context cannot be built: " + context.error());

  if (auto ran = std::move(builder).run(std::move(*context)); !ran) fail(ran.error());
  end_process(0);
}

}  // namespace celdor
