// Downloads a page starts: each must come from a click or key press of the user (one download for
// one) that reached the page itself or a frame of its origin, the engine saying that the link or
// script behind the download ran for that gesture; a blob must be of that document's origin. It is
// written only
// where the user says in the save chooser, one chooser at a time. The bytes go to a private folder
// beside that place and take it only once whole (download_target.hpp). Every other download is
// cancelled before a byte is written, and the window says so. One that takes more than a second
// shows its progress, with a button that cancels it (progress_bar.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace celdor::platform {

class Application;
class Window;

// The program's own words for downloads, as the window shows them.
inline constexpr const char* kDownloadBlocked = "Téléchargement bloqué";
inline constexpr const char* kDownloadChooserTitle = "Enregistrer le téléchargement";
inline constexpr const char* kDownloadSaved = "Téléchargement enregistré : {}";
inline constexpr const char* kDownloadFailed = "Le téléchargement de {} a échoué : {}";

class Downloads {
 public:
  // Takes over the downloads of `context`'s web views, which must be `app`'s windows'.
  Downloads(Application& app, WebKitWebContext* context);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Judges the responses `window` would turn into downloads.
  void watch(Window& window);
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

  void block(Window* window);
  void choose_place(Active& active);
  void forget(Active& active);

  Application& app_;
  WebKitWebContext* context_;
  bool choosing_ = false;  // a download's save chooser is open
  // Admitted by a response decision, not started yet: good for as long as the click that admitted it.
  struct Credit {
    int count = 0;
    std::chrono::steady_clock::time_point last{};
  };
  std::map<const Window*, Credit> admitted_;
  // Addresses the engine was asked to go to for a gesture of the user, a moment ago.
  std::map<std::string, std::chrono::steady_clock::time_point> gestured_;
  void forget_old_gestures();
  bool was_gestured(const char* uri);
  bool admit_for_gesture(Window& window, const char* uri, bool any_origin);
  std::vector<std::unique_ptr<Active>> active_;
};

}  // namespace celdor::platform
