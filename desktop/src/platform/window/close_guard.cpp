#include "platform/window/close_guard.hpp"

#include <utility>

#include "platform/protocol/bridge_messages.hpp"
#include "platform/window/download_response.hpp"

namespace celdor::platform {

namespace {

// Gives the page the user's answer to its question, which goes with it.
void answer_page(ScriptDialogPtr question, bool leave) {
  webkit_script_dialog_confirm_set_confirmed(question.get(), leave);
  webkit_script_dialog_close(question.get());
}

}  // namespace

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view, bool page_may_close)
    : window_(retain(window)), view_(retain(view)), page_may_close_(page_may_close) {
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(&CloseGuard::on_delete), this);
  g_signal_connect(view_.get(), "close", G_CALLBACK(&CloseGuard::on_page_closed), this);
  g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(&CloseGuard::on_script_dialog), this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&CloseGuard::on_navigation_action), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&CloseGuard::on_load_changed), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(&CloseGuard::on_load_failed), this);
}

CloseGuard::~CloseGuard() {
  stop_waiting();
  if (question_) gtk_widget_destroy(question_);
  if (const auto pending = std::move(pending_)) webkit_script_dialog_close(pending.get());
  if (held_) webkit_policy_decision_ignore(held_.get());
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void CloseGuard::watch_navigations() {
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&CloseGuard::on_response), this);
}

GtkWidget* CloseGuard::ask(const char* text, const char* stay, const char* leave, GCallback on_response) {
  GtkWidget* question =
      gtk_message_dialog_new(window_.get(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text);
  gtk_dialog_add_button(GTK_DIALOG(question), stay, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question), leave, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  g_signal_connect(question, "response", on_response, this);
  gtk_widget_show(question);
  return question;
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
  if (self->busy_ && !self->busy_accepted_ && self->busy_()) {
    self->question_ = self->ask(kDownloadsUnderWay, kKeepDownloading, kCloseAndStopDownloads,
                                G_CALLBACK(&CloseGuard::on_busy_answer));
    return TRUE;
  }
  self->request_close();  // the guard may have gone with the window: nothing after this
  return TRUE;
}

void CloseGuard::on_busy_answer(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  gtk_widget_destroy(std::exchange(self->question_, nullptr));
  if (response != GTK_RESPONSE_ACCEPT) return;
  self->busy_accepted_ = true;
  self->request_close();
}

void CloseGuard::request_close() {
  closing_ = true;
  page_gone_ = probe_answered_ = false;
  timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, this);
  // A page with nothing to run on leaving is closed within this call: no probe is needed.
  requesting_ = true;
  webkit_web_view_try_close(view_.get());
  requesting_ = false;
  if (page_gone_) {
    close_now();  // the guard may go with the window: nothing after this
    return;
  }
  probe_ = adopt(g_cancellable_new());
  webkit_web_view_send_message_to_page(view_.get(), webkit_user_message_new(protocol::kCloseProbe, nullptr),
                                       probe_.get(), &CloseGuard::on_probe_answered, this);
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
  if (self->pending_ || self->held_) {  // one question at a time: a second one is answered "stay"
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }
  // A navigation: asked once its response shows it replaces the page. What the history brings
  // back may come from the page cache, with no response to wait for: asked now.
  if (!self->closing_ && !self->back_forward_) {
    self->leaving_asked_ = true;
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  if (self->timeout_) g_source_remove(std::exchange(self->timeout_, 0));  // the user decides, however long it takes
  self->pending_ = ScriptDialogPtr(webkit_script_dialog_ref(dialog));
  self->question_ = self->ask(kUnsavedChanges, kStay, self->closing_ ? kLeaveWithoutSaving : kLeavePage,
                              G_CALLBACK(&CloseGuard::on_answer));
  return TRUE;
}

void CloseGuard::on_answer(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  const bool leave = response == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(self->question_);
  self->question_ = nullptr;
  answer_page(std::move(self->pending_), leave);
  if (!self->closing_) return;
  if (!leave) {
    self->stop_waiting();
    self->closing_ = self->page_gone_ = self->busy_accepted_ = false;
  } else if (self->page_gone_) {
    self->close_now();
  } else {
    self->timeout_ = g_timeout_add(kAnswerWithinMs, &CloseGuard::on_no_answer, self);
  }
}

gboolean CloseGuard::on_navigation_action(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  static_cast<CloseGuard*>(data)->back_forward_ =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
  return FALSE;
}

// The response of a navigation the page asked about: what would be saved leaves nothing; what
// would be shown waits for the user.
gboolean CloseGuard::on_response(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->leaving_asked_) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  self->leaving_asked_ = false;
  if (is_download_response(response) || self->question_) return FALSE;
  self->held_ = retain(decision);
  self->question_ = self->ask(kUnsavedChanges, kStay, kLeavePage, G_CALLBACK(&CloseGuard::on_leave_answer));
  return TRUE;
}

void CloseGuard::on_leave_answer(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<CloseGuard*>(data);
  gtk_widget_destroy(std::exchange(self->question_, nullptr));
  const auto decision = std::move(self->held_);
  if (response == GTK_RESPONSE_ACCEPT) webkit_policy_decision_use(decision.get());
  else webkit_policy_decision_ignore(decision.get());
}

// A navigation that went elsewhere (a download, a refusal, a failure) is asked about no more.
void CloseGuard::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
    static_cast<CloseGuard*>(data)->leaving_asked_ = false;
}

gboolean CloseGuard::on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
  static_cast<CloseGuard*>(data)->leaving_asked_ = false;
  return FALSE;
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
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

}  // namespace celdor::platform
