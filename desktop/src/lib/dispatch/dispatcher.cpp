#include "lib/dispatch/dispatcher.hpp"

#include <array>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "lib/app_state.hpp"
#include "lib/associations/associate_files.hpp"
#include "lib/commands/choosers.hpp"
#include "lib/commands/dir_exists.hpp"
#include "lib/commands/list_dir.hpp"
#include "lib/commands/open_from_arg.hpp"
#include "lib/commands/read_text_file.hpp"
#include "lib/commands/server_url.hpp"
#include "lib/commands/write_text_file.hpp"
#include "lib/dispatch/answer.hpp"
#include "lib/dispatch/run_with_args.hpp"
#include "lib/settings/save_server_url.hpp"
#include "platform/bridge/args.hpp"
#include "platform/core/application.hpp"

namespace celdor {
namespace {

using platform::Invoke;

// Hands the call to a worker of the task runtime and returns at once; `task` answers it from
// there, later, or what it throws does.
void run_as_task(Invoke& call, void (*task)(Invoke&, platform::FileChooserService&)) {
  auto* chooser = call.app ? call.app->service<platform::FileChooserService>() : nullptr;
  if (!chooser) return call.responder.reject("Command " + call.command + " needs the file-chooser service");
  auto& tasks = call.app->tasks();  // before the call moves into the task
  tasks.spawn([call = std::move(call), task, chooser]() mutable {
    try {
      task(call, *chooser);
    } catch (...) {
      call.responder.reject_thrown(std::current_exception());
    }
  });
}

// An abandoned wait (the application is going away) gives no answer of its own.
void answer_pick(platform::Responder& responder, std::optional<PickResult> result) {
  if (result) send(responder, std::move(*result));
}

// probe_server from a page that waits for no server.
constexpr std::string_view kNoServerAwaited = "Aucune adresse du serveur n'est attendue ici";

using Handler = void (*)(Invoke&);

const std::unordered_map<std::string_view, Handler>& command_table() {
  static const std::unordered_map<std::string_view, Handler> table = {
      {"get_server_url", [](Invoke& call) { send(call.responder, get_server_url()); }},
      {"describe_server_url", [](Invoke& call) { send(call.responder, nlohmann::json(describe_server_url())); }},
      {"save_server_url",
       [](Invoke& call) {
         auto url = platform::take_string_arg(call, "url");
         if (!url) return call.responder.reject(std::move(url.error()));
         auto saved = save_server_url(*url);
         // The file is now the user's choice: an address used for this run gives way to it.
         if (saved) set_server_url_for_this_run("");
         // Saved: the window starts again from its first page, which goes to the address now in
         // force, as at start-up. Not when the variable still wins: the page says so instead.
         const bool restart = saved.has_value() && describe_server_url().source != "variable";
         send(call.responder, std::move(saved));
         if (restart && call.app) call.app->restart_window(call.webview);
       }},
      {"use_server_url_for_this_run",
       [](Invoke& call) {
         auto url = platform::take_string_arg(call, "url");
         if (!url) return call.responder.reject(std::move(url.error()));
         auto used = use_server_url_for_this_run(*url);
         const bool restart = used.has_value();
         send(call.responder, std::move(used));
         if (restart && call.app) call.app->restart_window(call.webview);
       }},
      {"probe_server",
       [](Invoke& call) {
         auto* window = call.app ? call.app->window(call.webview) : nullptr;
         const auto address = window ? call.app->load_failures().awaited_address(window->web_view()) : std::nullopt;
         if (!address) return call.responder.reject(std::string(kNoServerAwaited));
         call.app->load_failures().probe(
             *address, [responder = std::move(call.responder)](platform::ProbeOutcome outcome) mutable {
               responder.resolve({{"answers", !outcome.cause},
                                  {"cause", outcome.cause ? nlohmann::json(*outcome.cause) : nlohmann::json()},
                                  {"sha256", outcome.sha256}});
             });
       }},
      {"describe_certificate",
       [](Invoke& call) {
         auto* window = call.app ? call.app->window(call.webview) : nullptr;
         send(call.responder, window ? call.app->certificates().describe(window->web_view()) : nlohmann::json());
       }},
      {"trust_certificate",
       [](Invoke& call) {
         auto shown = platform::id_arg(call, "shown");
         if (!shown) return call.responder.reject(std::move(shown.error()));
         auto* window = call.app ? call.app->window(call.webview) : nullptr;
         if (!window) return call.responder.reject(std::string(platform::kNoCertificateShown));
         auto trusted = call.app->certificates().trust(window->web_view(), *shown);
         if (!trusted) return call.responder.reject(std::move(trusted.error()));
         call.responder.resolve_null();
       }},
      {"open_from_arg",
       [](Invoke& call) {
         // Without a registered state there is no start-up document.
         auto state = call.app ? call.app->state<AppState>() : nullptr;
         if (!state) return call.responder.resolve_null();
         send(call.responder, open_from_arg(*state));
       }},
      {"read_text_file", [](Invoke& call) { run_with_args<1>(call, {"path"}, read_text_file); }},
      {"write_text_file",
       [](Invoke& call) {
         run_with_args<2>(call, {"path", "content"}, write_text_file);
       }},
      {"list_dir",
       [](Invoke& call) {
         run_with_args<2>(call, {"path", "ext"}, list_dir);
       }},
      {"dir_exists", [](Invoke& call) { run_with_args<1>(call, {"path"}, dir_exists); }},
      {"associate_files", [](Invoke& call) { send(call.responder, associate_files()); }},
      {"pick_directory",
       [](Invoke& call) {
         run_as_task(call, [](Invoke& call, platform::FileChooserService& chooser) {
           answer_pick(call.responder, pick_directory(chooser));
         });
       }},
      {"pick_open_path",
       [](Invoke& call) {
         run_as_task(call, [](Invoke& call, platform::FileChooserService& chooser) {
           answer_pick(call.responder, pick_open_path(chooser));
         });
       }},
      {"pick_save_path",
       [](Invoke& call) {
         run_as_task(call, [](Invoke& call, platform::FileChooserService& chooser) {
           // Taken on the task: an argument error is answered from there, before any chooser.
           auto filename = platform::take_string_arg(call, "filename");
           if (!filename) return call.responder.reject(std::move(filename.error()));
           answer_pick(call.responder, pick_save_path(chooser, std::move(*filename)));
         });
       }},
  };
  return table;
}

}  // namespace

std::vector<std::string> commands_run_in_order() {
  return {"open_from_arg", "read_text_file", "write_text_file", "list_dir", "dir_exists", "associate_files"};
}

bool dispatch(Invoke& call) {
  const auto& table = command_table();
  auto it = table.find(call.command);
  if (it == table.end()) return false;
  it->second(call);
  return true;
}

}  // namespace celdor
