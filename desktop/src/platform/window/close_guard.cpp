#include "platform/window/close_guard.hpp"

#include <utility>

namespace celdor::platform {

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view)
    : window_(GTK_WINDOW(g_object_ref(window))), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(&CloseGuard::on_delete), this);
  g_signal_connect(view_, "close", G_CALLBACK(&CloseGuard::on_page_closed), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&CloseGuard::on_script_dialog), this);
}

CloseGuard::~CloseGuard() {
  stop_waiting();
  if (question_) gtk_widget_destroy(question_);
  if (pending_) {
    webkit_script_dialog_close(pending_);
    webkit_script_dialog_unref(pending_);
  }
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  g_object_unref(window_);
}

// The window manager's close, Alt+F4 or the title bar's button: the page is asked, and the window
// stays until it says yes (or fails to answer in time).
gboolean CloseGuard::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (self->question_) {
    gtk_window_present(GTK_WINDOW(self->question_));
    return TRUE;
  }
  if (!self->closing_) {
    self->closing_ = true;
    self->timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, self);
    webkit_web_view_try_close(self->view_);
  }
  return TRUE;
}

// The page agrees to go. Only a close the user asked for, and not while the user is still
// deciding (the engine gives up on a slow answer by itself, and a page cannot close this window).
void CloseGuard::on_page_closed(WebKitWebView*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (!self->closing_) return;
  if (self->question_) {
    self->page_gone_ = true;
    return;
  }
  self->close_now();
}

gboolean CloseGuard::on_no_answer(gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  self->timeout_ = 0;
  self->close_now();
  return G_SOURCE_REMOVE;
}

// The page's "leave this page?" question, for a close or a navigation, asked in the program's words.
gboolean CloseGuard::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  if (self->pending_) {  // one question at a time: a second one is answered "stay"
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }
  self->stop_waiting();  // the user decides now, however long it takes
  self->pending_ = webkit_script_dialog_ref(dialog);
  self->question_ = gtk_message_dialog_new(self->window_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                           "%s", kUnsavedChanges);
  gtk_dialog_add_button(GTK_DIALOG(self->question_), kStay, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(self->question_), kLeaveWithoutSaving, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(self->question_), GTK_RESPONSE_CANCEL);
  g_signal_connect(self->question_, "response", G_CALLBACK(&CloseGuard::on_answer), self);
  gtk_widget_show(self->question_);
  return TRUE;
}

void CloseGuard::on_answer(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  const bool leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(self->question_);
  self->question_ = nullptr;
  WebKitScriptDialog* dialog = std::exchange(self->pending_, nullptr);
  webkit_script_dialog_confirm_set_confirmed(dialog, leave);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  if (!self->closing_) return;
  if (!leave) {
    self->closing_ = self->page_gone_ = false;
  } else if (self->page_gone_) {
    self->close_now();
  } else {
    self->timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, self);
  }
}

void CloseGuard::stop_waiting() {
  if (timeout_) g_source_remove(timeout_);
  timeout_ = 0;
}

void CloseGuard::close_now() {
  stop_waiting();
  closing_ = false;
  gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace celdor::platform
