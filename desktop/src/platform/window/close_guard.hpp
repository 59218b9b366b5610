// Closing a window asks its page first, as a browser does: a page with unsaved work (a
// "beforeunload" handler, after the user has used the page) gets the user's answer in a French
// question; "Rester" keeps the window. A page that does not answer within a few seconds (a hung
// web process) never holds the window open.
//
// The engine gives the page only a few tens of milliseconds to start its question before it
// reports the page closed anyway: a slow handler, or a busy machine, would lose the user's work.
// So a close the page reports is believed only once the page has also answered a probe sent just
// after the close request, which it reads after it has run its handlers and asked its question.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// The program's own words for it.
inline constexpr const char* kUnsavedChanges = "Des modifications n'ont pas été enregistrées.";
inline constexpr const char* kStay = "Rester";
inline constexpr const char* kLeaveWithoutSaving = "Quitter sans enregistrer";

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

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_closed(WebKitWebView*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_answer(GtkDialog* question, int response, gpointer self);
  static gboolean on_no_answer(gpointer self);
  static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer self);

  void close_now();
  void stop_waiting();

  GtkWindow* window_;    // held
  WebKitWebView* view_;  // held
  bool page_may_close_;
  bool closing_ = false;                   // asked to close; the page has not said yet
  bool requesting_ = false;                // inside the engine's close request
  bool page_gone_ = false;                 // the engine reported the page closed
  bool probe_answered_ = false;            // the page has run its handlers since the close request
  guint timeout_ = 0;                      // until the page must have answered
  GObjectPtr<GCancellable> probe_;         // the probe of the current close request
  GtkWidget* question_ = nullptr;          // shown while the user decides
  WebKitScriptDialog* pending_ = nullptr;  // the page's question, answered with the user's
};

}  // namespace celdor::platform
