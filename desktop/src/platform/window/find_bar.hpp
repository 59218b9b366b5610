// The window's find bar: a search field above the page that finds text in it, as the user types.
// Enter and Shift+Enter go to the next and previous match, wrapping round, and the bar says which
// one is shown ("2 sur 5"); Escape closes it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <string>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Where the bar goes, for the window to place; it belongs to the window once placed.
  GtkWidget* widget() const { return slot_.get(); }
  // Shows the bar with its text selected and the cursor in it.
  void open();
  bool is_open() const;
  // What the bar says of the match shown: "2 sur 3", "Aucun résultat", or nothing.
  std::string status() const;

 private:
  void build();
  static void on_changed(GtkSearchEntry*, gpointer self);
  static void on_next(GtkWidget*, gpointer self);
  static void on_previous(GtkWidget*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_mode(GObject*, GParamSpec*, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);
  // Moves to the next or previous match, if there is a search.
  void move(bool forward);
  void forget_matches();
  void show_position();

  // What the engine was asked, oldest first: it answers each with found-text or failed-to-find-text,
  // and says how many matches only to a new search (to the next or previous one, just "one").
  enum class Asked { search, next, previous };
  std::deque<Asked> asked_;
  guint matches_ = 0;
  guint shown_ = 0;  // which match is shown, from 1; 0: none

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkWidget> slot_;  // held: the window may destroy it first
  // Null until the bar is first opened.
  GObjectPtr<WebKitFindController> finder_;  // the view's
  GObjectPtr<GtkSearchBar> bar_;
  GtkEntry* entry_ = nullptr;
  GtkLabel* status_ = nullptr;
};

}  // namespace celdor::platform
