// Driving the toolkit's own dialogs from a test: the chooser the native file chooser falls back to
// when no desktop portal runs, and message boxes; and page calls left running while they are open.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace celdor::test {

// The visible top-level windows that `match` accepts.
std::vector<GtkWindow*> shown_windows(const std::function<bool(GtkWindow*)>& match);
std::vector<GtkFileChooser*> shown_choosers();
std::vector<GtkMessageDialog*> shown_message_boxes();

// Waits for `count` choosers to be shown (and returns them) or none when they do not come.
std::vector<GtkFileChooser*> wait_for_choosers(std::size_t count = 1);
GtkFileChooser* wait_for_chooser();
GtkMessageDialog* wait_for_message_box();

// Selects `path` (a file or folder to open, or a name to save under) and waits until the chooser
// has taken it: it applies it later, and an answer given before would be lost.
bool select(GtkFileChooser* chooser, const std::string& path);

// Presses a chooser's or message box's button for `response`, as a user would.
void respond(GtkFileChooser* chooser, GtkResponseType response);
void respond(GtkMessageDialog* box, GtkResponseType response);

// A question the chooser is about to ask in a message box of its own (the overwrite question runs
// a nested loop, so the test cannot act on it from outside): once shown, it is answered with
// `response`.
struct ExpectedQuestion {
  bool seen = false;
  std::string text;
};
std::shared_ptr<ExpectedQuestion> answer_question_when_shown(GtkFileChooser* chooser, GtkResponseType response);

// Starts celdor.invoke(command, args) in the page under `id` without waiting for it.
void start_call(WebKitWebView* view, const std::string& id, const std::string& command,
                const std::string& args = "undefined");
// Starts a script expression that yields a promise (e.g. "celdor.dialog.ask('?')") under `id`.
void start_promise(WebKitWebView* view, const std::string& id, const std::string& expression);
// Whether the call `id` has settled yet.
bool settled(WebKitWebView* view, const std::string& id);
// The call's settled result: resolved (ok) or rejected, with the value as JSON.
ScriptResult settle(WebKitWebView* view, const std::string& id);

bool is_print_dialog(GtkWindow* window);

// Cancels every print dialog shown while it lives, from inside the loop the dialog runs of its own
// until answered, and counts them.
class PrintDialogCanceller {
 public:
  PrintDialogCanceller();
  ~PrintDialogCanceller();
  PrintDialogCanceller(const PrintDialogCanceller&) = delete;
  PrintDialogCanceller& operator=(const PrintDialogCanceller&) = delete;
  int cancelled() const { return cancelled_; }

 private:
  guint timer_ = 0;
  int cancelled_ = 0;
};

}  // namespace celdor::test
