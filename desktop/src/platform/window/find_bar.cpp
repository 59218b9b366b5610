/*
 * Builds a search bar on first use and drives the engine's find controller from it. Typing starts
 * a search, Enter and the arrows move through its matches, and the engine answers through on_found
 * or on_not_found. Each request is queued in `asked_` and each answer takes the oldest off, which
 * tells how to read it. The status is written only when no more answers are awaited. Emptying the
 * field or closing the bar ends the search and clears the queue.
 */
#include "platform/window/find_bar.hpp"

namespace celdor::platform {
namespace {

// The limit given to the engine; a count above it is shown as "more than", without a position.
constexpr guint kMostMatchesCounted = 1000;
// The status's widest text, "Plus de 1000 résultats": the field beside it never moves.
constexpr gint kStatusWidth = 22;
// Wrapping must stay on: on_found works out the position on the belief that the match after the
// last is the first.
constexpr auto kFindOptions =
    static_cast<WebKitFindOptions>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);

GtkWidget* arrow_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  // A click on an arrow leaves the cursor in the field, so the user can go on typing.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

// Only an empty box is made at first, so that the window can place it at once; build() puts the
// bar inside later.
FindBar::FindBar(WebKitWebView* view) : view_(retain(view)), slot_(sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))) {}

FindBar::~FindBar() {
  // The field and the buttons went with the window; the slot and the bar are still held here.
  if (!bar_) return;
  // The finder is the view's and may outlive this object, which its handlers point to.
  g_signal_handlers_disconnect_by_data(finder_.get(), this);
  g_signal_handlers_disconnect_by_data(bar_.get(), this);
}

// Built the first time it is asked for: its field, icons and styles would otherwise cost the
// window tens of milliseconds before its first page.
void FindBar::build() {
  finder_ = retain(webkit_web_view_get_find_controller(view_.get()));
  bar_ = sink(GTK_SEARCH_BAR(gtk_search_bar_new()));
  entry_ = GTK_ENTRY(gtk_search_entry_new());
  status_ = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_width_chars(status_, kStatusWidth);
  gtk_label_set_xalign(status_, 0);
  gtk_entry_set_placeholder_text(entry_, "Rechercher dans la page");
  gtk_entry_set_width_chars(entry_, 30);
  GtkWidget* previous = arrow_button("go-up-symbolic", "Résultat précédent (Maj+Entrée)");
  GtkWidget* next = arrow_button("go-down-symbolic", "Résultat suivant (Entrée)");
  GtkWidget* arrows = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(arrows), "linked");
  gtk_container_add(GTK_CONTAINER(arrows), previous);
  gtk_container_add(GTK_CONTAINER(arrows), next);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_add(GTK_CONTAINER(row), GTK_WIDGET(entry_));
  gtk_container_add(GTK_CONTAINER(row), arrows);
  gtk_container_add(GTK_CONTAINER(row), GTK_WIDGET(status_));
  gtk_container_add(GTK_CONTAINER(bar_.get()), row);
  // Lets the search bar act on the field's Escape key by closing itself.
  gtk_search_bar_connect_entry(bar_.get(), entry_);
  gtk_search_bar_set_show_close_button(bar_.get(), TRUE);
  gtk_container_add(GTK_CONTAINER(slot_.get()), GTK_WIDGET(bar_.get()));
  // The window may have been shown long before, so the bar shows its own children; it still stays
  // folded until search mode is on.
  gtk_widget_show_all(GTK_WIDGET(bar_.get()));

  g_signal_connect(entry_, "search-changed", G_CALLBACK(&FindBar::on_changed), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(&FindBar::on_next), this);
  // The search field's own shortcuts for next and previous end in the same handlers as Enter and
  // the arrows.
  g_signal_connect(entry_, "next-match", G_CALLBACK(&FindBar::on_next), this);
  g_signal_connect(entry_, "previous-match", G_CALLBACK(&FindBar::on_previous), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(&FindBar::on_entry_key), this);
  g_signal_connect(next, "clicked", G_CALLBACK(&FindBar::on_next), this);
  g_signal_connect(previous, "clicked", G_CALLBACK(&FindBar::on_previous), this);
  // Heard as a property change, so that the close button, Escape and any other way of closing all
  // pass through on_mode.
  g_signal_connect(bar_.get(), "notify::search-mode-enabled", G_CALLBACK(&FindBar::on_mode), this);
  g_signal_connect(finder_.get(), "found-text", G_CALLBACK(&FindBar::on_found), this);
  g_signal_connect(finder_.get(), "failed-to-find-text", G_CALLBACK(&FindBar::on_not_found), this);
}

// Serves an open bar too: the old text is selected again, so typing replaces it.
void FindBar::open() {
  if (!bar_) build();
  gtk_search_bar_set_search_mode(bar_.get(), TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(entry_));
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

bool FindBar::is_open() const { return bar_ && gtk_search_bar_get_search_mode(bar_.get()); }

std::string FindBar::status() const { return status_ ? gtk_label_get_text(status_) : ""; }

// With `asked_` empty, on_found and on_not_found ignore an answer that arrives afterwards.
void FindBar::forget_matches() {
  asked_.clear();
  matches_ = 0;
  shown_ = 0;
  gtk_label_set_text(status_, "");
}

void FindBar::show_position() {
  std::string text;
  // Exactly 1000 matches still read as "1 sur 1000"; only a greater count loses its position.
  if (matches_ > kMostMatchesCounted) text = "Plus de " + std::to_string(kMostMatchesCounted) + " résultats";
  else text = std::to_string(shown_) + " sur " + std::to_string(matches_);
  gtk_label_set_text(status_, text.c_str());
}

void FindBar::on_changed(GtkSearchEntry*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  const char* text = gtk_entry_get_text(self->entry_);
  // An empty field is no search: the marks go and the status is blank, not "Aucun résultat".
  if (!*text) {
    webkit_find_controller_search_finish(self->finder_.get());
    self->forget_matches();
    return;
  }
  // Queued even while earlier searches await their answers: with two asked in a row, the first
  // answer updates the count silently and the second one writes the status.
  self->asked_.push_back(Asked::search);
  webkit_find_controller_search(self->finder_.get(), text, kFindOptions, kMostMatchesCounted);
}

void FindBar::move(bool forward) {
  // With no match known, a move is still sent while an answer is awaited, so Enter pressed right
  // after typing is not lost. Once the search is known to have found nothing, it is dropped.
  if (!*gtk_entry_get_text(entry_) || (matches_ == 0 && asked_.empty())) return;
  asked_.push_back(forward ? Asked::next : Asked::previous);
  if (forward) webkit_find_controller_search_next(finder_.get());
  else webkit_find_controller_search_previous(finder_.get());
}

void FindBar::on_next(GtkWidget*, gpointer data) { static_cast<FindBar*>(data)->move(true); }

void FindBar::on_previous(GtkWidget*, gpointer data) { static_cast<FindBar*>(data)->move(false); }

gboolean FindBar::on_entry_key(GtkWidget* entry, GdkEventKey* event, gpointer data) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  // Plain Enter is left to the field, whose "activate" goes to on_next. Shift+Enter is taken here,
  // and TRUE keeps the field from handling it as well.
  if (!enter || !(event->state & GDK_SHIFT_MASK)) return FALSE;
  on_previous(entry, data);
  return TRUE;
}

void FindBar::on_mode(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // Opening changes the property too, and needs nothing here.
  if (self->is_open()) return;
  // Closed: the matches are no longer marked and the keys go back to the page.
  webkit_find_controller_search_finish(self->finder_.get());
  self->forget_matches();
  gtk_widget_grab_focus(GTK_WIDGET(self->view_.get()));
}

// The first match of a new search is the one shown; the next and previous ones wrap round.
void FindBar::on_found(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  if (self->asked_.empty()) return;  // a search forgotten since
  const Asked asked = self->asked_.front();
  self->asked_.pop_front();
  if (asked == Asked::search) {
    self->matches_ = count;
    self->shown_ = 1;
  } else if (self->matches_ > 0) {
    // With 5 matches, next goes from 4 to 5, then to 5 % 5 + 1 = 1; previous goes from 2 to 1,
    // then to 5.
    if (asked == Asked::next) self->shown_ = self->shown_ % self->matches_ + 1;
    else self->shown_ = self->shown_ > 1 ? self->shown_ - 1 : self->matches_;
  }
  // While more answers are due, the label keeps its old text rather than flash a position already
  // out of date.
  if (self->asked_.empty() && self->matches_ > 0) self->show_position();
}

void FindBar::on_not_found(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  if (self->asked_.empty()) return;
  const Asked asked = self->asked_.front();
  self->asked_.pop_front();
  // Only a failed search resets the count; a failed move leaves the count and the position as they
  // were.
  if (asked == Asked::search) {
    self->matches_ = 0;
    self->shown_ = 0;
  }
  if (self->asked_.empty() && self->matches_ == 0) gtk_label_set_text(self->status_, "Aucun résultat");
}

}  // namespace celdor::platform
