// The window's find bar: a search field above the page that finds text in it, as the user types.
// Enter and Shift+Enter go to the next and previous match, Escape closes it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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
  GtkWidget* widget() const { return slot_; }
  // Shows the bar with its text selected and the cursor in it.
  void open();
  bool is_open() const;
  // What the bar says of the last search: "3 résultats", "Aucun résultat", or nothing.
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

  GObjectPtr<WebKitWebView> view_;
  GtkWidget* slot_;  // a reference is held
  // Null until the bar is first opened.
  GObjectPtr<WebKitFindController> finder_;  // the view's
  GtkSearchBar* bar_ = nullptr;              // a reference is held
  GtkEntry* entry_ = nullptr;
  GtkLabel* status_ = nullptr;
};

}  // namespace celdor::platform
