/*
 * Shows a message over the foot of the page, with optional action buttons, and hides it after a
 * while. One info bar serves for each notice in turn: show() replaces the text, the buttons and
 * the timer of the one before. A button's response number is its index in `actions_`, by which
 * on_response finds what to run, whether the user or activate() chose it. The close button, Escape
 * and the timer just hide the notice.
 */
#include "platform/window/notice.hpp"

#include <utility>

namespace celdor::platform {
namespace {

constexpr guint kShownSeconds = 6;
// Long enough to reach for a button: it hides nothing where it sits.
constexpr guint kShownWithActionsSeconds = 20;

}  // namespace

Notice::Notice(GtkWindow* window, GtkOverlay* overlay)
    : window_(retain(window)),
      bar_(sink(GTK_INFO_BAR(gtk_info_bar_new()))),
      label_(sink(GTK_LABEL(gtk_label_new(nullptr)))) {
  GtkInfoBar* bar = bar_.get();
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  gtk_label_set_line_wrap(label_.get(), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), GTK_WIDGET(label_.get()));
  // At the foot: the editor keeps its toolbar at the top.
  gtk_widget_set_halign(GTK_WIDGET(bar), GTK_ALIGN_CENTER);
  gtk_widget_set_valign(GTK_WIDGET(bar), GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(GTK_WIDGET(bar), 12);
  gtk_widget_set_no_show_all(GTK_WIDGET(bar), TRUE);
  // The bar's no-show-all keeps a show_all on the window from reaching the label, so it is shown
  // here.
  gtk_widget_show(GTK_WIDGET(label_.get()));
  g_signal_connect(bar, "response", G_CALLBACK(&Notice::on_response), this);
  g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(&Notice::on_key), this);
  gtk_overlay_add_overlay(overlay, GTK_WIDGET(bar));
}

Notice::~Notice() {
  // The timer holds a bare pointer to this object.
  if (timeout_) g_source_remove(timeout_);
  g_signal_handlers_disconnect_by_data(bar_.get(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
}

void Notice::show(const std::string& text, std::vector<Action> actions) {
  // The old buttons go first: the new ones take the same response numbers, from 0 up.
  for (GtkWidget* button : buttons_) gtk_widget_destroy(button);
  buttons_.clear();
  actions_ = std::move(actions);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    GtkWidget* button = gtk_info_bar_add_button(bar_.get(), actions_[i].label.c_str(), static_cast<int>(i));
    buttons_.push_back(button);
  }
  gtk_label_set_text(label_.get(), text.c_str());
  gtk_widget_show(GTK_WIDGET(bar_.get()));
  // A notice that replaces another gets its full time, not what was left of the last one's.
  if (timeout_) g_source_remove(timeout_);
  timeout_ =
      g_timeout_add_seconds(actions_.empty() ? kShownSeconds : kShownWithActionsSeconds, &Notice::on_timeout, this);
}

// The label keeps its text after hiding, so visibility decides whether there is a notice to tell
// of.
std::string Notice::text() const {
  return gtk_widget_get_visible(GTK_WIDGET(bar_.get())) ? gtk_label_get_text(label_.get()) : "";
}

std::vector<std::string> Notice::action_labels() const {
  std::vector<std::string> labels;
  if (!gtk_widget_get_visible(GTK_WIDGET(bar_.get()))) return labels;
  for (const auto& action : actions_) labels.push_back(action.label);
  return labels;
}

// Acts as a click on the first button with this label; false if there is none or the notice is
// hidden.
bool Notice::activate(const std::string& label) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].label != label || !gtk_widget_get_visible(GTK_WIDGET(bar_.get()))) continue;
    gtk_info_bar_response(bar_.get(), static_cast<int>(i));
    // Returns at once, since the action may have replaced `actions_` during the response.
    return true;
  }
  return false;
}

void Notice::hide() {
  gtk_widget_hide(GTK_WIDGET(bar_.get()));
  if (timeout_) g_source_remove(timeout_);
  timeout_ = 0;
}

gboolean Notice::on_timeout(gpointer data) {
  auto* self = static_cast<Notice*>(data);
  // Cleared before hide(), which would otherwise remove a source that is already ending by its
  // return value.
  self->timeout_ = 0;
  self->hide();
  return G_SOURCE_REMOVE;
}

void Notice::on_response(GtkInfoBar*, int response, gpointer data) {
  auto* self = static_cast<Notice*>(data);
  // A copy: the action may show another notice, replacing this one's actions.
  std::function<void()> run;
  // The toolkit's own responses, such as the close button's, are negative: they run nothing and
  // only hide the notice.
  if (response >= 0 && static_cast<std::size_t>(response) < self->actions_.size())
    run = self->actions_[static_cast<std::size_t>(response)].run;
  // Hidden before the action runs; the other way round, a notice shown by the action would vanish
  // at once.
  self->hide();
  if (run) run();
}

// Before the page sees the key: while a notice shows, Escape is for it.
gboolean Notice::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<Notice*>(data);
  if (event->keyval != GDK_KEY_Escape || !gtk_widget_get_visible(GTK_WIDGET(self->bar_.get()))) return FALSE;
  // Escape with Ctrl, Shift or Alt held is not for the notice and goes on to the page.
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) return FALSE;
  self->hide();
  return TRUE;
}

}  // namespace celdor::platform
