/*
 * Ties command names to the code that answers them: dispatch finds the name in a fixed table and
 * runs its handler, which takes the arguments, calls the command's function and passes the result
 * to the call's responder. Many handlers answer before they return; the choosers, the server probe
 * and the reveal move the responder away and answer later. Each entry also names a lane, which
 * dispatch does not read; program_commands and commands_run_in_order make it known to callers. The
 * host may be null, so handlers that need it test it first.
 */
#include "lib/dispatch/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <tuple>

#include "lib/app_state.hpp"
#include "lib/associations/associate_files.hpp"
#include "lib/commands/choosers.hpp"
#include "lib/commands/dir_exists.hpp"
#include "lib/commands/list_dir.hpp"
#include "lib/commands/open_from_arg.hpp"
#include "lib/commands/read_text_file.hpp"
#include "lib/commands/server_url.hpp"
#include "lib/commands/startup_document_view.hpp"
#include "lib/commands/write_text_file.hpp"
#include "lib/dispatch/answer.hpp"
#include "lib/dispatch/run_with_args.hpp"
#include "lib/settings/save_server_url.hpp"
#include "lib/text/message.hpp"
#include "lib/text/path_text.hpp"
#include "platform/bridge/args.hpp"
#include "platform/connection/certificate_exceptions.hpp"
#include "platform/connection/load_failures.hpp"
#include "platform/services/file_chooser.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/service.hpp"
#include "platform/tasks/task_runtime.hpp"
#include "platform/window/window.hpp"

namespace celdor {
namespace {

using platform::Invoke;
using Host = platform::ServiceHost;

// Hands the call to a worker of the task runtime and returns at once; `task` answers it from
// there, later, or what it throws does.
void run_as_task(const Host* host, Invoke& call, void (*task)(Invoke&, platform::FileChooserService&)) {
  // A null host gives a null chooser too, so the one test below also covers the use of
  // host->tasks.
  auto* chooser = host ? host->service<platform::FileChooserService>() : nullptr;
  if (!chooser) return call.responder.reject("Command " + call.command + " needs the file-chooser service");
  // The call moves into the closure, because the caller's Invoke may be gone when the worker runs.
  // The chooser is held as a plain pointer, so the service has to outlive the task.
  host->tasks.spawn([call = std::move(call), task, chooser]() mutable {
    try {
      task(call, *chooser);
    } catch (...) {
      // Caught here so that a throwing task still rejects its call instead of letting the
      // exception out into the worker.
      call.responder.reject_thrown(std::current_exception());
    }
  });
}

// An abandoned wait (the application is going away) gives no answer of its own.
void answer_pick(platform::Responder& responder, std::optional<PickResult> result) {
  if (result) send(responder, std::move(*result));
}

// reveal_startup_document once the document has gone from its folder.
constexpr std::string_view kDocumentGone = "Le document {} n'existe plus";

// probe_server from a page that waits for no server.
constexpr std::string_view kNoServerAwaited = "Aucune adresse du serveur n'est attendue ici";

// The program's commands: each with its handler and where it runs.
constexpr std::array kCommands = {
    Command{"get_server_url", [](const Host*, Invoke& call) { send(call.responder, get_server_url()); },
            Lane::main_thread},
    Command{"describe_server_url",
            [](const Host*, Invoke& call) { send(call.responder, nlohmann::json(describe_server_url())); },
            Lane::main_thread},
    Command{"save_server_url",
            [](const Host* host, Invoke& call) {
              auto url = platform::take_string_arg(call, "url");
              if (!url) return call.responder.reject(std::move(url.error()));
              // The order matters from here on: save, drop the address for this run, then look at
              // the source. Were the old address still set, the source would read "run" even with
              // the variable set, and the window would restart.
              auto saved = save_server_url(*url);
              // The file is now the user's choice: an address used for this run gives way to it.
              if (saved) set_server_url_for_this_run("");
              // Saved: the window starts again from its first page, which goes to the address now in
              // force, as at start-up. Not when the variable still wins: the page says so instead.
              const bool restart = saved.has_value() && describe_server_url().source != "variable";
              // The page is answered before the restart, which takes its window back to the first
              // page.
              send(call.responder, std::move(saved));
              if (restart && host) host->restart_window(call.webview);
            },
            Lane::main_thread},
    Command{"use_server_url_for_this_run",
            [](const Host* host, Invoke& call) {
              auto url = platform::take_string_arg(call, "url");
              if (!url) return call.responder.reject(std::move(url.error()));
              auto used = use_server_url_for_this_run(*url);
              // Noted before the result is moved into send. Unlike save_server_url, this needs no
              // look at the variable, because an address for this run wins over it.
              const bool restart = used.has_value();
              send(call.responder, std::move(used));
              if (restart && host) host->restart_window(call.webview);
            },
            Lane::main_thread},
    Command{"probe_server",
            [](const Host* host, Invoke& call) {
              auto* window = host ? host->windows.window(call.webview) : nullptr;
              // No host, no window for the calling web view and no awaited address all end in the
              // same rejection below.
              const auto address = window ? host->load_failures.awaited_address(window->web_view()) : std::nullopt;
              if (!address) return call.responder.reject(std::string(kNoServerAwaited));
              // The responder moves into the callback, which answers once the outcome is known;
              // past this point the handler can no longer answer through the call.
              host->load_failures.probe(
                  *address, [responder = std::move(call.responder)](platform::ProbeOutcome outcome) mutable {
                    // "answers" is true exactly when the outcome has no cause, and "cause" is then
                    // null.
                    responder.resolve({{"answers", !outcome.cause},
                                       {"cause", outcome.cause ? nlohmann::json(*outcome.cause) : nlohmann::json()},
                                       {"sha256", outcome.sha256}});
                  });
            },
            Lane::main_thread},
    Command{"describe_certificate",
            [](const Host* host, Invoke& call) {
              auto* window = host ? host->windows.window(call.webview) : nullptr;
              // Without a window the answer is a JSON null, not an error.
              send(call.responder, window ? host->certificates.describe(window->web_view()) : nlohmann::json());
            },
            Lane::main_thread},
    Command{"trust_certificate",
            [](const Host* host, Invoke& call) {
              // The page sends back the id "shown", which goes to trust together with the web
              // view. A missing or malformed id is rejected before the window is looked up.
              auto shown = platform::id_arg(call, "shown");
              if (!shown) return call.responder.reject(std::move(shown.error()));
              auto* window = host ? host->windows.window(call.webview) : nullptr;
              if (!window) return call.responder.reject(std::string(platform::kNoCertificateShown));
              auto trusted = host->certificates.trust(window->web_view(), *shown);
              if (!trusted) return call.responder.reject(std::move(trusted.error()));
              call.responder.resolve_null();
            },
            Lane::main_thread},
    Command{"open_from_arg",
            [](const Host* host, Invoke& call) {
              // Without a registered state there is no start-up document.
              auto state = host ? host->state.get<AppState>() : nullptr;
              if (!state) return call.responder.resolve_null();
              send(call.responder, open_from_arg(*state));
            },
            Lane::in_order},
    Command{"view_startup_document",
            [](const Host* host, Invoke& call) {
              // Checked before the state, so a bad part number is rejected even when there is no
              // start-up document to show.
              auto part = platform::id_arg(call, "part");
              if (!part) return call.responder.reject(std::move(part.error()));
              auto state = host ? host->state.get<AppState>() : nullptr;
              if (!state) return call.responder.resolve_null();
              // A number past the last part names none: the view counts its parts, it never multiplies.
              send(call.responder, view_startup_document(*state, static_cast<std::size_t>(*part)));
            },
            Lane::in_order},
    Command{"reveal_startup_document",
            [](const Host* host, Invoke& call) {
              auto state = host ? host->state.get<AppState>() : nullptr;
              const auto location = state ? startup_document_location(*state) : std::nullopt;
              // No registered state and no start-up document look the same to the page: both
              // resolve to null.
              if (!location) return call.responder.resolve_null();
              // Tested before the desktop is asked, so a document that was moved or deleted gets
              // its own message. That message shows the path as path text, while the desktop is
              // given the path's own bytes.
              if (!g_file_test(location->c_str(), G_FILE_TEST_EXISTS))
                return call.responder.reject(fill_message(kDocumentGone, {path_text(*location)}));
              // Shared: the callback is copied where the desktop's answer is awaited.
              auto responder = std::make_shared<platform::Responder>(std::move(call.responder));
              platform::reveal_with_desktop({*location}, [responder](std::optional<std::string> failure) {
                // The callback receives a failure text or nothing, and nothing means success.
                if (failure) responder->reject(std::move(*failure));
                else responder->resolve_null();
              });
            },
            Lane::main_thread},
    Command{"read_text_file", [](const Host*, Invoke& call) { run_with_args<1>(call, {"path"}, read_text_file); },
            Lane::in_order},
    Command{"write_text_file",
            [](const Host*, Invoke& call) {
              // The names stand in the order of write_text_file's parameters. Both are text, so
              // their types would not show up a swap.
              run_with_args<2>(call, {"path", "content"}, write_text_file);
            },
            Lane::in_order},
    Command{"list_dir",
            [](const Host*, Invoke& call) {
              run_with_args<2>(call, {"path", "ext"}, list_dir);
            },
            Lane::in_order},
    Command{"dir_exists", [](const Host*, Invoke& call) { run_with_args<1>(call, {"path"}, dir_exists); },
            Lane::in_order},
    Command{"associate_files", [](const Host*, Invoke& call) { send(call.responder, associate_files()); },
            Lane::in_order},
    Command{"pick_directory",
            [](const Host* host, Invoke& call) {
              // The lambda captures nothing, so that it converts to the plain function pointer
              // run_as_task takes; what it needs arrives as parameters. The inner `call` is the
              // one moved into the task, not the handler's.
              run_as_task(host, call, [](Invoke& call, platform::FileChooserService& chooser) {
                answer_pick(call.responder, pick_directory(chooser));
              });
            },
            Lane::main_thread},
    Command{"pick_open_path",
            [](const Host* host, Invoke& call) {
              run_as_task(host, call, [](Invoke& call, platform::FileChooserService& chooser) {
                answer_pick(call.responder, pick_open_path(chooser));
              });
            },
            Lane::main_thread},
    Command{"pick_save_path",
            [](const Host* host, Invoke& call) {
              run_as_task(host, call, [](Invoke& call, platform::FileChooserService& chooser) {
                // Taken on the task: an argument error is answered from there, before any chooser.
                auto filename = platform::take_string_arg(call, "filename");
                if (!filename) return call.responder.reject(std::move(filename.error()));
                // The name is moved on to the chooser; if the wait is abandoned, answer_pick
                // leaves the call unanswered.
                answer_pick(call.responder, pick_save_path(chooser, std::move(*filename)));
              });
            },
            Lane::main_thread},
};

}  // namespace

// The span views the constant table, so it stays valid for as long as the program runs.
std::span<const Command> program_commands() { return kCommands; }

// Lists the names in table order: open_from_arg and view_startup_document, then read_text_file
// through associate_files. reveal_startup_document sits between them but is left out, as its lane
// is the main thread.
std::vector<std::string> commands_run_in_order() {
  std::vector<std::string> names;
  for (const auto& command : kCommands)
    if (command.lane == Lane::in_order) names.emplace_back(command.name);
  return names;
}

// Runs the handler on the calling thread whatever its lane, so the caller must already have picked
// the right one. True means that a handler ran, not that the answer has been given.
bool dispatch(const platform::ServiceHost* host, Invoke& call) {
  const auto* it = std::ranges::find(kCommands, call.command, &Command::name);
  // The name must match exactly. An unknown one leaves the call untouched and unanswered, for the
  // caller to deal with.
  if (it == kCommands.end()) return false;
  it->handler(host, call);
  return true;
}

}  // namespace celdor
