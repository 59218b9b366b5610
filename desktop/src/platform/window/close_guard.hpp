// Closing a window asks its page first, as a browser does: a page with unsaved work (a
// "beforeunload" handler, after the user has used the page) gets the user's answer in a French
// question; "Rester" keeps the window. A page that does not answer within a few seconds (a hung
// web process) never holds the window open. Downloads under way are asked about first.
//
// The engine gives the page only a few tens of milliseconds to start its question before it
// reports the page closed anyway: a slow handler, or a busy machine, would lose the user's work.
// So a close the page reports is believed only once the page has also answered a probe sent just
// after the close request, which it reads after it has run its handlers and asked its question.
//
// Leaving the page by a navigation asks too, but only once the answer is known to replace the
// page: the engine runs "beforeunload" before the request is sent, and a link whose answer is a
// download leaves nothing. So the page's question is answered "yes" for the engine, and the user
// is asked when the response comes, which is held until then.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

using ScriptDialogPtr = Holder<WebKitScriptDialog, webkit_script_dialog_unref>;

// The program's own words for it.
inline constexpr const char* kUnsavedChanges = "Des modifications n'ont pas été enregistrées.";
inline constexpr const char* kStay = "Rester";
inline constexpr const char* kLeaveWithoutSaving = "Quitter sans enregistrer";
inline constexpr const char* kLeavePage = "Quitter la page";
inline constexpr const char* kDownloadsUnderWay =
    "Un téléchargement est en cours. Fermer la fenêtre l'arrête et n'en garde rien.";
inline constexpr const char* kKeepDownloading = "Continuer le téléchargement";
inline constexpr const char* kCloseAndStopDownloads = "Fermer et arrêter le téléchargement";

class CloseGuard {
 public:
  // How long a page may take to answer before its window closes anyway.
  static constexpr guint kAnswerWithinMs = 3000;

  // `page_may_close`: the page may close the window itself (window.close()), as a page may close
  // a window it opened.
  CloseGuard(GtkWindow* window, WebKitWebView* view, bool page_may_close = false);
  ~CloseGuard();
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

  // While `busy` says so, closing asks first (downloads under way).
  void ask_while(std::function<bool()> busy) { busy_ = std::move(busy); }
  // Starts judging the page's responses, after whoever downloads or refuses them: those never
  // leave the page.
  void watch_navigations();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_closed(WebKitWebView*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_answer(GtkDialog* question, int response, gpointer self);
  static void on_busy_answer(GtkDialog* question, int response, gpointer self);
  static void on_leave_answer(GtkDialog* question, int response, gpointer self);
  static gboolean on_no_answer(gpointer self);
  static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_navigation_action(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self);
  static gboolean on_response(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                              gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self);

  void request_close();
  void close_now();
  void stop_waiting();
  GtkWidget* ask(const char* text, const char* stay, const char* leave, GCallback on_response);

  GObjectPtr<GtkWindow> window_;
  GObjectPtr<WebKitWebView> view_;
  bool page_may_close_;
  std::function<bool()> busy_;
  bool busy_accepted_ = false;      // the user said to close even so
  bool closing_ = false;            // asked to close; the page has not said yet
  bool requesting_ = false;         // inside the engine's close request
  bool page_gone_ = false;          // the engine reported the page closed
  bool probe_answered_ = false;     // the page has run its handlers since the close request
  guint timeout_ = 0;               // until the page must have answered
  GObjectPtr<GCancellable> probe_;  // the probe of the current close request
  GtkWidget* question_ = nullptr;   // shown while the user decides
  ScriptDialogPtr pending_;         // the page's question, answered with the user's
  // A navigation the page wanted to be asked about: asked when its response comes.
  bool leaving_asked_ = false;
  bool back_forward_ = false;              // the last navigation went through the history
  GObjectPtr<WebKitPolicyDecision> held_;  // a response waiting for the user's answer
};

}  // namespace celdor::platform
