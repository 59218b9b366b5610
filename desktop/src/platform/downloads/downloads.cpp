#include "platform/downloads/downloads.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/acl/origin.hpp"
#include "platform/core/fill_text.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/core/paths.hpp"
#include "platform/downloads/download_name.hpp"
#include "platform/downloads/download_target.hpp"
#include "platform/downloads/progress_bar.hpp"
#include "platform/downloads/stale_download_folders.hpp"
#include "platform/services/file_chooser.hpp"
#include "platform/services/opener.hpp"
#include "platform/tasks/task_runtime.hpp"
#include "platform/window/download_response.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {
namespace {

constexpr guint kProgressAfterMs = 1000;

// The origin a blob: address names, its creator's; nothing for any other address.
std::optional<WebOrigin> blob_origin(std::string_view uri) {
  if (!uri.starts_with("blob:")) return std::nullopt;
  return web_origin(uri.substr(5));
}

// Where the chooser starts: the user's Downloads folder when there is one, else the home folder.
std::string downloads_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

// A name for the chooser's field: the server's, decoded as browsers do, else the engine's
// suggestion; never a path.
std::string file_name_of(WebKitURIResponse* response, const char* suggested) {
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (disposition) {
    if (auto name = disposition_file_name(header_bytes(disposition))) return safe_file_name(*name);
  }
  return safe_file_name(suggested ? suggested : "");
}

// What a blocked download is called in its notice: the server's name when there is a response,
// else the address's last part.
std::string name_for_notice(const char* uri, WebKitURIResponse* response = nullptr) {
  const std::string_view address = uri ? uri : "";
  if (address.starts_with("blob:") || address.starts_with("data:")) return kFileMadeByPage;
  if (response) {
    const char* suggested = webkit_uri_response_get_suggested_filename(response);
    std::string name = file_name_of(response, suggested);
    if (suggested || name != "download") return name;
  }
  const GUriPtr parsed(g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr));
  const char* path = parsed ? g_uri_get_path(parsed.get()) : "";
  const GCharPtr unescaped(g_uri_unescape_string(path, nullptr));
  return safe_file_name(unescaped ? unescaped.get() : path, address.empty() ? "download" : address);
}

// What the user may do with a saved file: open it, or see it in its folder. A failure is said in the
// window that showed the file, if it is still there.
std::vector<Notice::Action> saved_actions(const WindowLookup& windows, const std::string& window_label,
                                          const std::string& path) {
  const auto say_failure = [&windows, window_label, path](std::optional<std::string> failure) {
    if (!failure) return;
    if (Window* window = windows.window(window_label))
      window->notice().show(fill_text(kOpenDownloadFailed, {path, *failure}));
  };
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return {
      {kOpenDownload, [uri = std::string(uri ? uri.get() : ""), say_failure] { open_with_desktop(uri, say_failure); }},
      {kShowDownloadInFolder, [path, say_failure] { reveal_with_desktop({path}, say_failure); }},
  };
}

std::string folders_list_file(const std::string& identifier) {
  const auto data = web_data_dir(identifier);
  return data ? *data + "/download-folders" : std::string();
}

}  // namespace

struct Downloads::Active {
  // Waiting for its chooser (which no other download may open meanwhile), in it, or past it.
  enum class Stage { starting, choosing, chosen };
  Downloads* owner = nullptr;
  GObjectPtr<WebKitDownload> download;
  Stage stage = Stage::starting;
  std::string name;
  std::optional<DownloadTarget> target;
  std::string lane;  // its window's, where it is committed
  // While it is committed: held, so that no other view takes its address before the window is told.
  GObjectPtr<WebKitWebView> view;
  bool failed = false;
  bool ended = false;  // failed or finished: the engine has let go of its file
  bool cancelled_by_user = false;
  guint progress_timer = 0;               // until the download has taken a second
  std::unique_ptr<ProgressBar> progress;  // then

  ~Active() {
    if (progress_timer) g_source_remove(progress_timer);
  }
};

Downloads::Downloads(const WindowLookup& windows, TaskRuntime& tasks, FileChooserService* chooser,
                     const std::string& identifier, WebKitWebContext* context)
    : windows_(windows),
      tasks_(tasks),
      chooser_(chooser),
      context_(context),
      admitted_(UserActivation::kLifetime),
      folders_list_(folders_list_file(identifier)) {
  g_signal_connect(context_, "download-started", G_CALLBACK(&Downloads::on_download_started), this);
  // What an earlier run could not remove (it crashed, or was killed).
  auto folders = folders_list_.empty() ? std::vector<std::string>() : remembered_download_folders(folders_list_);
  folders.push_back(downloads_folder());
  remove_stale_download_folders(folders);
}

Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  for (WebKitWebView* view : watched_) {
    g_signal_handlers_disconnect_by_data(view, this);
    if (Window* window = windows_.window_of(view)) window->close_guard().ask_while({});
  }
  // Nobody is left to tell. A window closed by the user has had its downloads stopped already
  // (on_view_destroyed), through the engine's own signals.
  for (auto& active : active_) active->cancelled_by_user = true;
  cancel_all([](const Active&) { return true; });
  for (auto& active : active_) g_signal_handlers_disconnect_by_data(active->download.get(), active.get());
  active_.clear();  // removes their folders
}

void Downloads::watch(Window& window) {
  g_signal_connect(window.web_view(), "decide-policy", G_CALLBACK(&Downloads::on_decide_policy), this);
  g_signal_connect(window.web_view(), "destroy", G_CALLBACK(&Downloads::on_view_destroyed), this);
  window.close_guard().ask_while([this, &window] { return under_way(window) > 0; });
  watched_.push_back(window.web_view());
}

std::size_t Downloads::under_way(const Window& window) const {
  return static_cast<std::size_t>(std::ranges::count_if(active_, [&](const auto& active) {
    return !active->ended && webkit_download_get_web_view(active->download.get()) == window.web_view();
  }));
}

// A closed window's downloads stop with it: the user was asked. What it was granted goes too.
void Downloads::on_view_destroyed(GtkWidget* view, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  g_signal_handlers_disconnect_by_data(view, self);
  std::erase(self->watched_, WEBKIT_WEB_VIEW(view));
  self->admitted_.forget(view);
  self->cancel_all([view](const Active& active) {
    return webkit_download_get_web_view(active.download.get()) == WEBKIT_WEB_VIEW(view);
  });
}

// The engine may end a download, and so forget it here, within its cancel: the list is copied.
void Downloads::cancel_all(const std::function<bool(const Active&)>& which) {
  std::vector<GObjectPtr<WebKitDownload>> chosen;
  for (auto& active : active_) {
    if (active->ended || !which(*active)) continue;
    active->cancelled_by_user = true;
    chosen.push_back(retain(active->download.get()));
  }
  for (auto& download : chosen) webkit_download_cancel(download.get());
}

void Downloads::save_for_user(Window& window, const std::string& uri) {
  admitted_.grant(window.web_view());
  // The download, already started, is released by the context's signal: our reference goes at once.
  adopt(webkit_web_view_download_uri(window.web_view(), uri.c_str()));
}

void Downloads::block(Window* window, const std::string& name, const char* reason) {
  if (window) window->notice().show(fill_text(kDownloadBlockedBecause, {name, reason}));
}

void Downloads::forget_old_gestures() {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(gestured_, [&](const auto& entry) { return now - entry.second >= UserActivation::kLifetime; });
}

bool Downloads::was_gestured(const char* uri) {
  forget_old_gestures();
  return uri && gestured_.contains(uri);
}

// A download the engine started for a gesture of the user, admitted when that gesture reached the
// page itself or a frame of its origin, and spent. A blob must be that document's own, and what a
// frame or an anchor saves from the web must be of its origin: `any_origin` only for what the top
// document itself goes to. A data: address holds what the document wrote itself.
bool Downloads::admit_for_gesture(Window& window, const char* uri, bool any_origin, const char** refusal) {
  const char* ignored = nullptr;
  const char*& why = refusal ? *refusal : ignored;
  why = kBlockedNoClick;
  if (!was_gestured(uri)) return false;
  const std::string_view address = uri;
  const bool blob = address.starts_with("blob:");
  const bool own_data = address.starts_with("data:");
  const auto origin = blob ? blob_origin(address) : web_origin(address);
  const bool admitted = window.user_activation().consume_if([&](const AskingDocument& document) {
    if (!is_of_page_origin(document)) return false;
    if (own_data || (any_origin && !blob)) return true;
    return origin.has_value() && web_origin(document.address) == origin;
  });
  // Gestured, yet not for this: the click reached another origin's document, or the download's
  // address is not of the clicked document's origin.
  why = admitted ? nullptr : kBlockedOtherOrigin;
  return admitted;
}

gboolean Downloads::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // Which frame goes there the engine does not say, but it does say whether the user's gesture is
    // behind it: a frame's script cannot borrow a click that reached its page.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && webkit_navigation_action_is_user_gesture(action)) {
      self->forget_old_gestures();
      self->gestured_[uri] = std::chrono::steady_clock::now();
    }
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  // What the engine would show stays the page's; only what it would save is judged here.
  if (!is_download_response(response_decision)) return FALSE;
  Window* window = self->windows_.window_of(view);
  const char* asked = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
  const bool top = webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
  const char* refusal = kBlockedChooserOpen;
  if (!window || self->choosing_ || !self->admit_for_gesture(*window, asked, top, &refusal)) {
    webkit_policy_decision_ignore(decision);
    self->block(window, name_for_notice(asked, response), refusal);
    return TRUE;
  }
  self->admitted_.grant(view);
  webkit_policy_decision_download(decision);
  return TRUE;
}

void Downloads::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  Window* window = self->windows_.window_of(view);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  bool admitted = false;
  const char* refusal = kBlockedChooserOpen;
  // Else an anchor's download: it names the address, whichever frame it is in.
  if (window && !self->choosing_)
    admitted = self->admitted_.spend(view) || self->admit_for_gesture(*window, uri, false, &refusal);
  if (!admitted) {
    webkit_download_cancel(download);
    self->block(window, name_for_notice(uri), refusal);
    return;
  }
  self->choosing_ = true;  // from now: the next one waits for no chooser of its own
  auto active = std::make_unique<Active>();
  active->owner = self;
  active->download = retain(download);
  active->lane = window->label();
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(&Downloads::on_decide_destination), active.get());
  g_signal_connect(download, "failed", G_CALLBACK(&Downloads::on_failed), active.get());
  g_signal_connect(download, "finished", G_CALLBACK(&Downloads::on_finished), active.get());
  self->active_.push_back(std::move(active));
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, char* suggested_name, gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->name = file_name_of(webkit_download_get_response(download), suggested_name);
  active->owner->choose_place(*active);
  return TRUE;  // the destination comes once the user has chosen
}

void Downloads::choose_place(Active& active) {
  active.stage = Active::Stage::choosing;
  if (!chooser_) {
    choosing_ = false;
    webkit_download_cancel(active.download.get());
    return;
  }
  ChooserRequest request{.mode = ChooserMode::save,
                         .title = std::string(kDownloadChooserTitle),
                         .filters = {},
                         .suggested_name = active.name,
                         .folder = downloads_folder()};
  // The download may end (the server closes) while the chooser is open: look it up again then.
  WebKitDownload* download = active.download.get();
  chooser_->show(std::move(request), [this, download](ChooserAnswer answer) {
    choosing_ = false;
    auto it = std::ranges::find_if(active_, [&](const auto& a) { return a->download.get() == download; });
    if (it == active_.end()) return;
    Active& active = **it;
    active.stage = Active::Stage::chosen;
    if (!answer || answer->kind != ChosenItem::Kind::path) {
      cancel_for_user(active);
      return;
    }
    auto target = DownloadTarget::prepare(answer->text);
    if (!target) {
      active.cancelled_by_user = true;
      Window* window = windows_.window_of(webkit_download_get_web_view(download));
      const std::string said = fill_text(kDownloadFailed, {active.name, target.error()});
      webkit_download_cancel(download);  // `active` may go within the call
      if (window) window->notice().show(said);
      return;
    }
    const GCharPtr folder(g_path_get_dirname(answer->text.c_str()));
    if (!folders_list_.empty()) remember_download_folder(folders_list_, folder.get());
    active.target.emplace(std::move(*target));
    webkit_download_set_destination(download, active.target->incoming().c_str());
    active.progress_timer = g_timeout_add(kProgressAfterMs, &Downloads::on_taking_long, &active);
  });
}

gboolean Downloads::on_taking_long(gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->progress_timer = 0;
  WebKitDownload* download = active->download.get();
  Window* window = active->owner->windows_.window_of(webkit_download_get_web_view(download));
  if (!window || !window->overlay()) return G_SOURCE_REMOVE;
  active->progress = std::make_unique<ProgressBar>(window->overlay(), active->name,
                                                   [active] { active->owner->cancel_for_user(*active); });
  on_progress(download, nullptr, active);
  g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(&Downloads::on_progress), active);
  return G_SOURCE_REMOVE;
}

void Downloads::on_progress(WebKitDownload* download, GParamSpec*, gpointer data) {
  auto* active = static_cast<Active*>(data);
  if (!active->progress) return;
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
  active->progress->show(webkit_download_get_received_data_length(download), total);
}

void Downloads::cancel_for_user(Active& active) {
  active.cancelled_by_user = true;
  Window* window = windows_.window_of(webkit_download_get_web_view(active.download.get()));
  const std::string said = fill_text(kDownloadCancelled, {active.name});
  // The engine may end the download, and forget it here, within the call.
  webkit_download_cancel(active.download.get());
  if (window) window->notice().show(said);
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->failed = active->ended = true;
  active->progress.reset();
  Downloads* self = active->owner;
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  if (!cancelled && !active->cancelled_by_user) {
    if (Window* window = self->windows_.window_of(webkit_download_get_web_view(active->download.get())))
      window->notice().show(fill_text(kDownloadFailed, {active->name, error ? error->message : ""}));
  }
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->ended = true;
  if (!active->failed && active->target) active->owner->commit(*active, std::move(*active->target));
  else active->owner->forget(*active);
}

// Flushing a big file takes a while (a tenth of a second for 64 MiB on a plain disk): it is done on
// the window's lane, as a save is, while the window goes on drawing. Closing the window meanwhile stops
// nothing: the file is whole, and lands; only the notice is not shown.
void Downloads::commit(Active& active, DownloadTarget target) {
  WebKitDownload* download = active.download.get();
  g_signal_handlers_disconnect_by_data(download, &active);  // it has ended: nothing more comes
  if (active.progress_timer) g_source_remove(std::exchange(active.progress_timer, 0));
  active.progress.reset();
  active.view = retain(webkit_download_get_web_view(download));
  active.target.reset();
  TaskRuntime& tasks = tasks_;  // the runtime itself, which outlives this object: the task may outlive it
  const bool queued = tasks.run_in_order(
      active.lane, [&tasks, target = std::move(target), alive = std::weak_ptr(alive_), this, download]() mutable {
        auto committed = target.commit();
        // The lane waits for the window to be told: the window's file work stays in its order.
        tasks.wait_on_main<bool>([alive, this, download, chosen = target.chosen(),
                                  committed = std::move(committed)](Reply<bool> told) mutable {
          if (alive.lock()) show_committed(download, chosen, std::move(committed));
          told(true);
        });
      });
  if (!queued) forget(active);  // shutting down: the download goes with the program
}

void Downloads::show_committed(WebKitDownload* download, const std::string& chosen,
                               std::expected<void, std::string> committed) {
  auto it = std::ranges::find_if(active_, [&](const auto& a) { return a->download.get() == download; });
  if (it == active_.end()) return;
  Active& active = **it;
  if (Window* window = active.view ? windows_.window_of(active.view.get()) : nullptr) {
    if (committed)
      window->notice().show(fill_text(kDownloadSaved, {chosen}),
                            saved_actions(windows_, window->webview_label(), chosen));
    else window->notice().show(fill_text(kDownloadFailed, {active.name, committed.error()}));
  }
  forget(active);
}

void Downloads::forget(Active& active) {
  // Ended before its chooser came: the next download may have one.
  if (active.stage == Active::Stage::starting) choosing_ = false;
  g_signal_handlers_disconnect_by_data(active.download.get(), &active);
  std::erase_if(active_, [&](const auto& a) { return a.get() == &active; });  // discards what is left
}

}  // namespace celdor::platform
