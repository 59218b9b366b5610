#include "platform/window/close_guard.hpp"

#include <utility>

namespace celdor::platform {

namespace {

// A message no handler takes: the page answers it, as unhandled, once it has read everything
// sent before it.
constexpr const char* kCloseProbe = "celdor.close-probe";

}  // namespace

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view, bool page_may_close)
    : window_(GTK_WINDOW(g_object_ref(window))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      page_may_close_(page_may_close) {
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
  if (self->closing_) return TRUE;
  self->closing_ = true;
  self->page_gone_ = self->probe_answered_ = false;
  self->timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, self);
  // A page with nothing to run on leaving is closed within this call: no probe is needed.
  self->requesting_ = true;
  webkit_web_view_try_close(self->view_);
  self->requesting_ = false;
  if (self->page_gone_) {
    self->close_now();  // the guard may go with the window: nothing after this
    return TRUE;
  }
  self->probe_ = adopt(g_cancellable_new());
  webkit_web_view_send_message_to_page(self->view_, webkit_user_message_new(kCloseProbe, nullptr), self->probe_.get(),
                                       &CloseGuard::on_probe_answered, self);
  return TRUE;
}

// The engine reports the page closed: it agreed, or the engine stopped waiting for it. Only a close
// the user asked for counts (a page cannot close this window), and only once the page has answered
// the probe, or while the user is deciding, when the answer decides. A page that may close its
// window has it closed when it asks.
void CloseGuard::on_page_closed(WebKitWebView*, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (!self->closing_) {
    if (self->page_may_close_ && !self->question_) self->close_now();
    return;
  }
  self->page_gone_ = true;
  if (!self->question_ && !self->requesting_ && self->probe_answered_) self->close_now();
}

// The page has run its handlers, and asked its question if it had one.
void CloseGuard::on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  const auto reply = adopt(webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;  // an earlier request's, or the guard has gone
  auto* self = static_cast<CloseGuard*>(data);
  self->probe_answered_ = true;
  if (self->closing_ && self->page_gone_ && !self->question_) self->close_now();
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
  if (self->timeout_) g_source_remove(std::exchange(self->timeout_, 0));  // the user decides, however long it takes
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
    self->stop_waiting();
    self->closing_ = self->page_gone_ = false;
  } else if (self->page_gone_) {
    self->close_now();
  } else {
    self->timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, self);
  }
}

// Forgets the close request under way: its time limit and its probe.
void CloseGuard::stop_waiting() {
  if (timeout_) g_source_remove(timeout_);
  timeout_ = 0;
  if (probe_) g_cancellable_cancel(probe_.get());
  probe_.reset();
}

void CloseGuard::close_now() {
  stop_waiting();
  closing_ = false;
  gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace celdor::platform
