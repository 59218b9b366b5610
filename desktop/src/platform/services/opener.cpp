/*
 * Hands addresses and local items to the desktop and reports the outcome through a callback. A
 * page's address passes the scope check and then goes to GLib's launcher. Items to reveal become
 * URIs, which are sent over the session bus to the file manager; when there is no bus or the call
 * fails, their folders go to the same launcher instead. These steps finish after the function that
 * began them has returned, so the callbacks share ownership of the state and of the page's
 * responder.
 */
#include "platform/services/opener.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "generated/opener_script.hpp"
#include "platform/acl/glob.hpp"
#include "platform/bridge/args.hpp"
#include "platform/bridge/page_trust.hpp"
#include "platform/core/glib_data.hpp"
#include "platform/core/session_bus.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

using nlohmann::json;

// An entry counts only if it is an object with a string under "url"; one of another shape matches
// nothing and is passed over without an error.
bool any_entry_matches(const std::vector<json>& entries, std::string_view url) {
  return std::ranges::any_of(entries, [&](const json& entry) {
    if (!entry.is_object()) return false;
    auto pattern = entry.find("url");
    return pattern != entry.end() && pattern->is_string() && glob_match(pattern->get_ref<const std::string&>(), url);
  });
}

// Blanks and control characters anywhere (a pattern's '*' would take them in) make an address
// mean something else to whoever reads it next.
bool has_blank_or_control(std::string_view text) {
  // The copy supplies the terminating NUL that ends the loop below; a string_view need not have
  // one.
  const std::string owned(text);
  // Validating with a length also refuses NUL bytes.
  if (!g_utf8_validate(owned.data(), static_cast<gssize>(owned.size()), nullptr)) return true;
  for (const char* p = owned.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) return true;
  }
  return false;
}

// Without a default display the context is null, which GLib accepts: the launch then goes ahead
// with no display information.
GObjectPtr<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return GObjectPtr<GAppLaunchContext>(display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                               : nullptr);
}

void open_url(Invoke& call, const Scope* scope) {
  auto url = string_arg(call, "url");
  if (!url) return call.responder.reject(url.error());
  if (!opener_allows(scope, *url)) return call.responder.reject("Not allowed to open url " + *url);
  // The refusals above need the responder still in the call, so it moves out only now. It is
  // shared because std::function requires a callback that can be copied.
  auto responder = std::make_shared<Responder>(std::move(call.responder));
  open_with_desktop(*url, [responder, url = *url](std::optional<std::string> failure) {
    if (failure) responder->reject("Failed to open url " + url + ": " + *failure);
    else responder->resolve_null();
  });
}

// One Reveal is shared by the bus lookup, the file manager's reply and the folder launches, and
// lives until the last of them lets go. Its `done` is never empty, so they call it unchecked.
struct Reveal {
  std::function<void(std::optional<std::string>)> done;  // the failure's text, or nothing
  std::vector<std::string> uris;                         // the items
  std::vector<std::string> folders;                      // their folders, each once
};

// Without a file manager on the bus, the items' folders are opened instead.
void open_folders(const std::shared_ptr<Reveal>& reveal) {
  // Counts the launches still unanswered, so that `done` runs once, after the last. With three
  // folders of which the second fails, the count goes 3, 2, 1, 0 and `done` gets the second's
  // message; later failures are not reported.
  auto remaining = std::make_shared<std::size_t>(reveal->folders.size());
  auto first_failure = std::make_shared<std::optional<std::string>>();
  for (const auto& folder : reveal->folders) {
    open_with_desktop(folder, [reveal, remaining, first_failure, folder](std::optional<std::string> failure) {
      if (failure && !*first_failure) *first_failure = "Failed to open " + folder + ": " + *failure;
      if (--*remaining > 0) return;
      reveal->done(*first_failure);
    });
  }
}

void show_items(std::shared_ptr<Reveal> reveal, GObjectPtr<GDBusConnection> bus) {
  if (!bus) return open_folders(reveal);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& uri : reveal->uris) g_variant_builder_add(&uris, "s", uri.c_str());
  using Held = std::pair<std::shared_ptr<Reveal>, GObjectPtr<GDBusConnection>>;
  auto held = std::make_unique<Held>(std::move(reveal), std::move(bus));
  // Read before the call below, whose arguments may be evaluated in any order: by then `held` may
  // already have been moved from. The pair keeps the connection alive until the reply.
  GDBusConnection* connection = held->second.get();
  g_dbus_connection_call(
      connection, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const auto held = take_callback_data<Held>(data);
        // The error is not asked for, because any failure, such as no file manager owning the
        // name, leads to the folders; `done` then hears only how those launches went.
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
        if (reply) held->first->done(std::nullopt);
        else open_folders(held->first);
      },
      callback_data(std::move(held)));
}

void reveal_item_in_dir(Invoke& call) {
  auto paths = strings_arg(call, "paths");
  if (!paths) return call.responder.reject(paths.error());
  // An empty list must stop here: open_folders reports from its launches' callbacks, and with no
  // folder none would run, leaving the call unanswered.
  if (paths->empty()) return call.responder.reject("Nothing to reveal: no path given");
  // All paths are checked before anything is shown, so one missing item refuses the whole call.
  for (const auto& path : *paths)
    if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      return call.responder.reject("Cannot reveal " + path + ": it does not exist");
  auto responder = std::make_shared<Responder>(std::move(call.responder));
  reveal_with_desktop(*paths, [responder](std::optional<std::string> failure) {
    if (failure) responder->reject(*failure);
    else responder->resolve_null();
  });
}

}  // namespace

void reveal_with_desktop(const std::vector<std::string>& paths, std::function<void(std::optional<std::string>)> done) {
  auto reveal = std::make_shared<Reveal>(Reveal{std::move(done), {}, {}});
  // An empty callback becomes one that does nothing, which spares the later steps a check.
  if (!reveal->done) reveal->done = [](const std::optional<std::string>&) {};
  for (const auto& path : paths) {
    auto file = adopt(g_file_new_for_path(path.c_str()));
    auto parent = adopt(g_file_get_parent(file.get()));
    reveal->uris.emplace_back(GCharPtr(g_file_get_uri(file.get())).get());
    // The root directory has no parent and stands for itself. Two items in /tmp/a give two URIs
    // but one folder, so the fallback opens that folder once.
    std::string folder = GCharPtr(g_file_get_uri(parent ? parent.get() : file.get())).get();
    if (std::ranges::find(reveal->folders, folder) == reveal->folders.end())
      reveal->folders.push_back(std::move(folder));
  }
  connect_session_bus(nullptr, [reveal](GObjectPtr<GDBusConnection> bus) { show_items(reveal, std::move(bus)); });
}

// Applies no scope of its own: open_url checks the page's address before coming here, and
// open_folders passes URIs built from paths.
void open_with_desktop(const std::string& uri, std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), launch_context().get(), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto done = take_callback_data<Done>(data);
        GError* raw_error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &raw_error);
        GErrorPtr error(raw_error);
        // The callback may be empty, as it is by default; the launch is finished either way and
        // its result dropped.
        if (*done)
          (*done)(launched ? std::nullopt : std::optional<std::string>(error ? error->message : "unknown error"));
      },
      callback_data(std::make_unique<Done>(std::move(done))));
}

// Both tests must pass: the grant covers the operation, the scope the single address.
bool page_may_open(const Acl& acl, const Window& window, const AskingDocument& document, std::string_view url) {
  return page_may(acl, window, document, "opener:open_url") && opener_allows(acl.scope("opener"), url);
}

// A denied entry wins over an allowed one, and an address that matches neither is refused. The
// null test comes first because the lists are read through `scope`; no scope means nothing may be
// opened.
bool opener_allows(const Scope* scope, std::string_view url) {
  if (!scope || url.empty() || has_blank_or_control(url)) return false;
  return !any_entry_matches(scope->deny, url) && any_entry_matches(scope->allow, url);
}

std::string_view OpenerService::script() const { return generated::opener_script_text(); }

// True means the operation belongs to this service, even when the call was refused or its answer
// is still to come. The scope is looked up anew for each open_url call.
bool OpenerService::handle(std::string_view operation, Invoke& call) {
  if (operation == "open_url") open_url(call, acl_ ? acl_->scope("opener") : nullptr);
  else if (operation == "reveal_item_in_dir") reveal_item_in_dir(call);
  else return false;
  return true;
}

}  // namespace celdor::platform
