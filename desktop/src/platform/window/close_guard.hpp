// Closing a window asks its page first, as a browser does: a page with unsaved work (a
// "beforeunload" handler, after the user has used the page) gets the user's answer in a French
// question; "Rester" keeps the window. A page that does not answer within a few seconds (a hung
// web process) never holds the window open.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace celdor::platform {

// The program's own words for it.
inline constexpr const char* kUnsavedChanges = "Des modifications n'ont pas été enregistrées.";
inline constexpr const char* kStay = "Rester";
inline constexpr const char* kLeaveWithoutSaving = "Quitter sans enregistrer";

class CloseGuard {
 public:
  // How long a page may take to answer before its window closes anyway.
  static constexpr guint kAnswerWithinMs = 3000;

  CloseGuard(GtkWindow* window, WebKitWebView* view);
  ~CloseGuard();
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_closed(WebKitWebView*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_answer(GtkDialog* question, int response, gpointer self);
  static gboolean on_no_answer(gpointer self);

  void close_now();
  void stop_waiting();

  GtkWindow* window_;                      // held
  WebKitWebView* view_;                    // held
  bool closing_ = false;                   // asked to close; the page has not said yet
  bool page_gone_ = false;                 // the page said yes while the user was still deciding
  guint timeout_ = 0;                      // until the page must have answered
  GtkWidget* question_ = nullptr;          // shown while the user decides
  WebKitScriptDialog* pending_ = nullptr;  // the page's question, answered with the user's
};

}  // namespace celdor::platform
