/*
 * Finds GTK dialogs among the process's visible top-level windows, waits for them by running the
 * main loop, and answers them. Dialogs that run a nested loop are handled by GLib timers, which
 * keep firing inside that loop while the test's own code is blocked. Page calls go through two
 * script tables: start_promise stores a promise in window.calls and marks its end in
 * window.settledCalls, settled reads the mark, and settle awaits the stored outcome. A call must
 * be started before it is settled.
 */
#include "support/choosers.hpp"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/glib_data.hpp"

namespace celdor::test {

// GTK hands over the list but not the windows in it: only the list is freed, and the returned
// pointers hold no reference, so they are good only until the dialog is destroyed.
std::vector<GtkWindow*> shown_windows(const std::function<bool(GtkWindow*)>& match) {
  std::vector<GtkWindow*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && match(window)) found.push_back(window);
  }
  g_list_free(toplevels);
  return found;
}

std::vector<GtkFileChooser*> shown_choosers() {
  std::vector<GtkFileChooser*> choosers;
  for (auto* window : shown_windows([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }))
    choosers.push_back(GTK_FILE_CHOOSER(window));
  return choosers;
}

std::vector<GtkMessageDialog*> shown_message_boxes() {
  std::vector<GtkMessageDialog*> boxes;
  for (auto* window : shown_windows([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); }))
    boxes.push_back(GTK_MESSAGE_DIALOG(window));
  return boxes;
}

// The choosers are listed afresh after the wait, so more than `count` may come back.
std::vector<GtkFileChooser*> wait_for_choosers(std::size_t count) {
  if (!run_until([&] { return shown_choosers().size() >= count; })) return {};
  return shown_choosers();
}

// Null also when several choosers are shown, since it would be unclear which one is meant.
GtkFileChooser* wait_for_chooser() {
  auto choosers = wait_for_choosers(1);
  return choosers.size() == 1 ? choosers.front() : nullptr;
}

GtkMessageDialog* wait_for_message_box() {
  if (!run_until([] { return !shown_message_boxes().empty(); })) return nullptr;
  auto boxes = shown_message_boxes();
  return boxes.size() == 1 ? boxes.front() : nullptr;
}

bool select(GtkFileChooser* chooser, const std::string& path) {
  // The chooser returns a newly allocated name, or null while nothing is selected; g_free accepts
  // both.
  const auto taken = [&] {
    char* current = gtk_file_chooser_get_filename(chooser);
    const bool same = current && path == current;
    g_free(current);
    return same;
  };
  // Saving to a file that already exists takes the other branch, where the file itself is
  // selected.
  if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE &&
      !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    // A new name is typed into the name field of the folder it goes in.
    char* folder = g_path_get_dirname(path.c_str());
    char* name = g_path_get_basename(path.c_str());
    gtk_file_chooser_set_current_folder(chooser, folder);
    // The folder change is applied later, so the name waits for it. For "/tmp/a/new.txt" the
    // folder is "/tmp/a" and the name "new.txt". The result is not checked here because the final
    // wait compares the whole path.
    run_until([&] {
      char* current = gtk_file_chooser_get_current_folder(chooser);
      const bool there = current && std::string(current) == folder;
      g_free(current);
      return there;
    });
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
  return run_until(taken, 5s);
}

void respond(GtkFileChooser* chooser, GtkResponseType response) { gtk_dialog_response(GTK_DIALOG(chooser), response); }
void respond(GtkMessageDialog* box, GtkResponseType response) { gtk_dialog_response(GTK_DIALOG(box), response); }

// Returns at once; call it before the response that triggers the question. The caller and the
// timer share the ExpectedQuestion, so it can still be read after the timer has gone.
std::shared_ptr<ExpectedQuestion> answer_question_when_shown(GtkFileChooser* chooser, GtkResponseType response) {
  struct Watch {
    std::shared_ptr<ExpectedQuestion> question;
    GtkFileChooser* chooser;
    GtkResponseType response;
  };
  auto watch = std::make_unique<Watch>(Watch{std::make_shared<ExpectedQuestion>(), chooser, response});
  // Copied before `watch` is moved into the timer's data, which the source's destroy function
  // releases when the source is removed.
  auto question = watch->question;
  auto [data, destroy] = platform::owned_data(std::move(watch));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        // Once its chooser has gone, no question can come.
        const auto choosers = shown_choosers();
        // Only the pointer's value is compared, so a destroyed chooser is never dereferenced. This
        // must stay ahead of the uses below.
        if (std::ranges::find(choosers, w->chooser) == choosers.end()) return G_SOURCE_REMOVE;
        auto boxes = shown_windows([&](GtkWindow* window) {
          // Message boxes belonging to other windows are left alone.
          return GTK_IS_MESSAGE_DIALOG(window) && gtk_window_get_transient_for(window) == GTK_WINDOW(w->chooser);
        });
        if (boxes.empty()) return G_SOURCE_CONTINUE;
        char* text = nullptr;
        g_object_get(boxes.front(), "text", &text, nullptr);
        w->question->text = text ? text : "";
        g_free(text);
        // Recorded before the response, which may close the box and let the waiting code go on.
        w->question->seen = true;
        gtk_dialog_response(GTK_DIALOG(boxes.front()), w->response);
        return G_SOURCE_REMOVE;
      },
      data, destroy);
  return question;
}

// `command` and `args` are pasted in as script, not quoted: a command name must bring its own
// quotation marks.
void start_call(WebKitWebView* view, const std::string& id, const std::string& command, const std::string& args) {
  start_promise(view, id, "window.celdor.invoke(" + command + ", " + args + ")");
}

// Evaluating the expression inside then() turns even an immediate throw into a rejection. Both
// outcomes become an {ok, value} object, so the stored promise doesn't reject. The script returns
// true without awaiting it, which lets the test carry on while a dialog is open.
void start_promise(WebKitWebView* view, const std::string& id, const std::string& expression) {
  // As JSON the id is a valid script string literal, even with quotes in it.
  const std::string key = nlohmann::json(id).dump();
  run_script(view,
             "window.calls = window.calls || {}; window.settledCalls = window.settledCalls || {};"
             "window.calls[" +
                 key + "] = Promise.resolve().then(() => " + expression +
                 ")"
                 "  .then((value) => ({ok: true, value}), (value) => ({ok: false, value}))"
                 "  .finally(() => { window.settledCalls[" +
                 key +
                 "] = true; });"
                 "return true;");
}

bool settled(WebKitWebView* view, const std::string& id) {
  return run_script(view, "return window.settledCalls[" + nlohmann::json(id).dump() + "] === true;").value == "true";
}

// Two failures are kept apart: raw.ok is false when the script itself failed, the parsed "ok" when
// the call was rejected. A call resolving to 3 gives {true, "3"}; one resolving to undefined has
// no "value" key in the JSON, hence the "undefined" text.
ScriptResult settle(WebKitWebView* view, const std::string& id) {
  ScriptResult raw = run_script(view, "return await window.calls[" + nlohmann::json(id).dump() + "];");
  if (!raw.ok) return raw;
  const auto parsed = nlohmann::json::parse(raw.value);
  return {parsed.at("ok").get<bool>(), parsed.contains("value") ? parsed.at("value").dump() : "undefined"};
}

// Compares the exact type name, so a derived dialog type would not match.
bool is_print_dialog(GtkWindow* window) { return std::strcmp(G_OBJECT_TYPE_NAME(window), "GtkPrintUnixDialog") == 0; }

PrintDialogCanceller::PrintDialogCanceller() {
  // The timer keeps a bare pointer to this object, which is why the class can't be copied.
  timer_ = g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        for (GtkWindow* dialog : shown_windows(is_print_dialog)) {
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
          ++static_cast<PrintDialogCanceller*>(data)->cancelled_;
        }
        return G_SOURCE_CONTINUE;
      },
      this);
}

// The callback always asks to continue, so the source still exists here; left running, it would
// write to a destroyed object.
PrintDialogCanceller::~PrintDialogCanceller() { g_source_remove(timer_); }

}  // namespace celdor::test
