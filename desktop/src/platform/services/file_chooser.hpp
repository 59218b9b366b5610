// The file-chooser service: the desktop's native choosers (a folder, a file to open, a place to
// save) and message boxes, shown on the main thread ("dialog:<operation>").
//
// Page operations (window.celdor.dialog, all answered once the user closes the box):
//   dialog:message {message, title?, kind?: "info"|"warning"|"error",
//                   buttons?: "ok"|"ok_cancel"|"yes_no", ok?: label, cancel?: label}
//     -> true for the affirmative button (OK / Yes), false for the other or a closed box.
//   dialog:open {title?, directory?: bool, filters?: [{name, extensions: [...]}]}
//   dialog:save {title?, filters?, filename?}
//     -> the chosen local path, or null when cancelled.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/args.hpp"
#include "platform/services/service.hpp"

namespace celdor::platform {

class TaskRuntime;

enum class ChooserMode { folder, open, save };

struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;  // without the leading dot; "table.md" is one extension
};

struct ChooserRequest {
  ChooserMode mode = ChooserMode::open;
  std::optional<std::string> title;           // none: the mode's own, "Select Folder", "Open File" or "Save File"
  std::vector<FileFilter> filters;            // the first is the one in use
  std::optional<std::string> suggested_name;  // save mode: the name field's text, exactly
  std::optional<std::string> folder;          // where the chooser starts; none: the toolkit's choice
};

// One chosen item: a local path, or a URL when the choice has no local path.
struct ChosenItem {
  enum class Kind { path, url };
  Kind kind = Kind::path;
  std::string text;  // always UTF-8
  bool operator==(const ChosenItem&) const = default;
};

// Nothing when the user cancelled or closed the chooser, or chose a name that is not UTF-8.
using ChooserAnswer = std::optional<ChosenItem>;

enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };

struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::info;
  MessageButtons buttons = MessageButtons::ok;
  std::optional<std::string> ok_label;      // the affirmative button (OK or Yes)
  std::optional<std::string> cancel_label;  // the other button (Cancel or No)
};

// What the page operations ask for, read from a call's arguments; the error is the whole message
// the call is refused with.
Arg<MessageRequest> message_request(const Invoke& call);             // dialog:message
Arg<ChooserRequest> chooser_request(const Invoke& call, bool save);  // dialog:open, dialog:save

class FileChooserService final : public Service {
 public:
  FileChooserService();
  // Closes whatever is still shown; those answers are never given.
  ~FileChooserService() override;

  std::string_view name() const override { return "dialog"; }
  std::string_view script() const override;
  void setup(const ServiceHost& host) override;
  bool handle(std::string_view operation, Invoke& call) override;

  // On the main thread: shows a chooser with no parent window, not modal, for one item; `done`
  // receives its answer when the user closes it.
  void show(ChooserRequest request, std::move_only_function<void(ChooserAnswer)> done);

  // On the main thread: shows a message box with no parent window, not modal; `done` receives
  // true for the affirmative button.
  void show_message(MessageRequest request, std::move_only_function<void(bool)> done);

  // On a task's thread: shows the chooser on the main thread and waits for the user. Nothing when
  // the wait is abandoned because the application is going away.
  std::optional<ChooserAnswer> choose(ChooserRequest request);

 private:
  struct Shown;
  static void on_response(GObject* dialog, int response, gpointer shown);
  void track(GObject* dialog, void (*dismiss)(GObject*), std::move_only_function<void(GObject*, int)> respond);
  void finish(Shown* shown, int response);

  TaskRuntime* tasks_ = nullptr;
  std::vector<std::unique_ptr<Shown>> shown_;
};

}  // namespace celdor::platform
