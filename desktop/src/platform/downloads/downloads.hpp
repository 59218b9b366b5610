// Downloads a page starts: each must come from a click or key press of the user (one download for
// one) that reached the page itself or a frame of its origin, the engine saying that the link or
// script behind the download ran for that gesture; a blob must be of that document's origin. It is
// written only where the user says in the save chooser, one chooser at a time. The bytes go to a
// private folder beside that place and take it only once whole (download_target.hpp), put in place
// on the window's lane rather than the main thread. Every other download is cancelled before a byte
// is written, and the window says so, naming the file and why. One that takes more than a second
// shows its progress, with a button that cancels it (progress_bar.hpp); a finished one offers to
// open it or show it in its folder. A window with downloads under way asks before it closes;
// private folders a crash left behind go at the next start.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/downloads/download_credits.hpp"

namespace celdor::platform {

class FileChooserService;
class TaskRuntime;
class WindowLookup;
class DownloadTarget;
class Window;

// The program's own words for downloads, as the window shows them.
inline constexpr const char* kDownloadBlocked = "Téléchargement bloqué";
inline constexpr const char* kDownloadBlockedBecause = "Téléchargement bloqué : {} — {}";
inline constexpr const char* kBlockedNoClick = "il n'a pas été demandé par un clic dans la page";
inline constexpr const char* kBlockedOtherOrigin = "il vient d'une autre origine que la page cliquée";
inline constexpr const char* kBlockedChooserOpen = "un autre téléchargement attend encore son emplacement";
inline constexpr const char* kFileMadeByPage = "fichier créé par la page";
inline constexpr const char* kDownloadChooserTitle = "Enregistrer le téléchargement";
inline constexpr const char* kDownloadSaved = "Téléchargement enregistré : {}";
inline constexpr const char* kDownloadCancelled = "Téléchargement annulé : {}";
inline constexpr const char* kDownloadFailed = "Le téléchargement de {} a échoué : {}";
inline constexpr const char* kOpenDownload = "Ouvrir";
inline constexpr const char* kShowDownloadInFolder = "Afficher dans le dossier";
inline constexpr const char* kOpenDownloadFailed = "Impossible d'ouvrir {} : {}";

class Downloads {
 public:
  // Takes over the downloads of `context`'s web views, which must be windows `windows` finds;
  // `identifier` names the program's data folder. Without `chooser` every download is cancelled.
  Downloads(const WindowLookup& windows, TaskRuntime& tasks, FileChooserService* chooser, const std::string& identifier,
            WebKitWebContext* context);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Judges the responses `window` would turn into downloads; its close asks while some are under way.
  void watch(Window& window);
  // Downloads of `window` started and not ended (in their chooser or under way).
  std::size_t under_way(const Window& window) const;
  // Saves `uri` for the user who asked for it from the window's own menu: it goes through the same
  // chooser as a download the page starts.
  void save_for_user(Window& window, const std::string& uri);

 private:
  struct Active;
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, char* suggested_name, gpointer active);
  static void on_failed(WebKitDownload* download, GError* error, gpointer active);
  static void on_finished(WebKitDownload* download, gpointer active);
  static gboolean on_taking_long(gpointer active);
  static void on_progress(WebKitDownload* download, GParamSpec*, gpointer active);
  static void on_view_destroyed(GtkWidget* view, gpointer self);

  void block(Window* window, const std::string& name, const char* reason);
  void choose_place(Active& active);
  void cancel_all(const std::function<bool(const Active&)>& which);
  // Stops `active` as the user asked, and says so.
  void cancel_for_user(Active& active);
  void forget(Active& active);
  // Puts a finished download in its place, `target` taken from `active`, off the main thread; the
  // window is told once it is done.
  void commit(Active& active, DownloadTarget target);
  void show_committed(WebKitDownload* download, const std::string& chosen, std::expected<void, std::string> committed);

  const WindowLookup& windows_;
  TaskRuntime& tasks_;  // the windows' lanes, where a finished download is put in place
  FileChooserService* chooser_;
  WebKitWebContext* context_;
  bool choosing_ = false;  // a download's save chooser is open
  // Admitted by a response decision, or asked for from the window's menu, and not started yet.
  DownloadCredits admitted_;
  // Addresses the engine was asked to go to for a gesture of the user, a moment ago.
  std::map<std::string, std::chrono::steady_clock::time_point> gestured_;
  void forget_old_gestures();
  bool was_gestured(const char* uri);
  // `refusal`, when given, says why a download is not admitted.
  bool admit_for_gesture(Window& window, const char* uri, bool any_origin, const char** refusal = nullptr);
  std::string folders_list_;             // the folders downloaded to, for the cleaning at the next start
  std::vector<WebKitWebView*> watched_;  // the windows' web views, until they are destroyed
  std::vector<std::unique_ptr<Active>> active_;
  // What a commit's answer looks at on the main thread: the downloads may have gone meanwhile.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace celdor::platform
