/*
 * Shows file choosers and message boxes without blocking the main loop, and gives each result to a
 * callback. A page's call enters through handle(), has its arguments read into a request, and goes
 * on to show() or show_message(); choose() serves callers that wait for the answer, and needs
 * setup() first. Every dialog is registered by track() before it appears and stays in shown_ until
 * its response, when finish() takes it out, runs the callback and dismisses it.
 */
#include "platform/services/file_chooser.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>

#include "generated/dialog_script.hpp"
#include "platform/bridge/arg_errors.hpp"
#include "platform/core/gobject_ptr.hpp"
#include "platform/services/native_chooser.hpp"
#include "platform/tasks/task_runtime.hpp"

namespace celdor::platform {

// One open dialog with what to do on its response. Its address is the signal's user data, so it
// lives on the heap and must not move while the handler is connected.
struct FileChooserService::Shown {
  FileChooserService* service;
  GObjectPtr<GObject> dialog;
  void (*dismiss)(GObject*);
  std::move_only_function<void(GObject*, int)> respond;
  gulong handler = 0;
};

namespace {

// A native chooser is no GtkWidget, so it needs its own destroy call; each Shown carries the one
// that fits its dialog.
void dismiss_chooser(GObject* native) { gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native)); }
void dismiss_window(GObject* window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// A page's label is shown as written: an underscore is no mnemonic mark.
std::string literal_label(const std::string& label) {
  std::string escaped;
  // GTK shows a doubled underscore as one: "save_all" is passed as "save__all" and reads
  // "save_all".
  for (char c : label) escaped.append(c == '_' ? "__" : std::string(1, c));
  return escaped;
}

// Gives the local path when there is one, else the address, and nothing when no file is set or its
// name is not UTF-8. A caller cannot tell that last case from a cancelled dialog.
ChooserAnswer chosen_item(GtkFileChooser* chooser) {
  GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
  if (!file) return std::nullopt;
  if (GCharPtr path{g_file_get_path(file.get())}) {
    // A page can only be handed UTF-8; a name that is not is no choice.
    if (!g_utf8_validate(path.get(), -1, nullptr)) return std::nullopt;
    return ChosenItem{ChosenItem::Kind::path, path.get()};
  }
  GCharPtr uri{g_file_get_uri(file.get())};
  if (!uri || !g_utf8_validate(uri.get(), -1, nullptr)) return std::nullopt;
  return ChosenItem{ChosenItem::Kind::url, uri.get()};
}

// --- Arguments of the page operations: every member is optional except a message's text, a null
// member counts as absent, and the first member that cannot be taken is the one the call is
// refused for. ---

class OperationArgs {
 public:
  // Keeps a reference, so `call` must outlive this object. A null body passes as a call without
  // arguments; anything else that is not an object sets the error at once, and the readers below
  // then yield only absent or default values.
  explicit OperationArgs(const Invoke& call) : call_(call) {
    const auto* json = std::get_if<nlohmann::json>(&call.body);
    if (!json || !(json->is_object() || json->is_null()))
      error_ = "invalid args for command `" + call.command + "`: expected an object of named arguments";
  }

  const std::optional<std::string>& error() const { return error_; }

  std::optional<std::string> text(std::string_view key, bool required = false) {
    // When the member has the wrong type, kept() has already recorded that error and the "missing"
    // one below is dropped.
    auto found = kept(optional_string_arg(call_, key));
    if (!found && required) fail(invalid_args(call_.command, key, "missing required key"));
    return found;
  }

  bool flag(std::string_view key) { return kept(optional_bool_arg(call_, key)).value_or(false); }

  // Matches the name exactly. The fallback is returned for an absent member and for an unknown
  // name alike, so the caller must look at error() to tell them apart: "fatal" as a kind is
  // refused with "one of info warning error".
  template <class T>
  T choice(std::string_view key, std::initializer_list<std::pair<std::string_view, T>> choices, T fallback) {
    auto name = text(key);
    if (!name) return fallback;
    for (const auto& [choice_name, value] : choices)
      if (*name == choice_name) return value;
    std::string expected = "one of";
    for (const auto& choice : choices) expected.append(" ").append(choice.first);
    fail(invalid_value(call_.command, key, *name, expected));
    return fallback;
  }

  std::vector<FileFilter> filters(std::string_view key) {
    std::vector<FileFilter> filters;
    // This reader does not go through kept(), so it checks for an earlier error itself.
    if (error_) return filters;
    auto member = value_arg(call_, key);
    if (!member) {
      fail(std::move(member.error()));
      return filters;
    }
    if (member->is_null()) return filters;
    // contains() must come before each f["..."], because reading a missing key of a const object
    // is undefined.
    const auto is_filter = [](const nlohmann::json& f) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
          !f["extensions"].is_array())
        return false;
      return std::ranges::all_of(f["extensions"], [](const auto& e) { return e.is_string(); });
    };
    // The whole list is checked before any of it is converted: get() would throw on a wrong type,
    // and one bad filter refuses the call.
    if (!member->is_array() || !std::ranges::all_of(*member, is_filter)) {
      fail(wrong_type(call_.command, key, *member, "a list of filters, each with a name and a list of extensions"));
      return filters;
    }
    for (const auto& f : *member)
      filters.push_back({f["name"].get<std::string>(), f["extensions"].get<std::vector<std::string>>()});
    return filters;
  }

 private:
  // After the first error the rest is not read: only that one is answered.
  template <class T>
  std::optional<T> kept(Arg<std::optional<T>> taken) {
    if (error_) return std::nullopt;
    if (!taken) {
      fail(std::move(taken.error()));
      return std::nullopt;
    }
    return std::move(*taken);
  }

  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  const Invoke& call_;
  std::optional<std::string> error_;
};

// The page's answer for a chooser: the local path, or null.
std::move_only_function<void(ChooserAnswer)> answer_with_path(Responder responder) {
  return [responder = std::move(responder)](ChooserAnswer answer) mutable {
    if (!answer) return responder.resolve_null();
    // An item without a local path is an error for the page, not a null, which would look like a
    // cancelled dialog.
    if (answer->kind == ChosenItem::Kind::url)
      return responder.reject("the chosen item is not a local file: " + answer->text);
    responder.resolve(answer->text);
  };
}

}  // namespace

// Defined here, where Shown is complete, since the list's unique_ptrs must be able to destroy it.
FileChooserService::FileChooserService() = default;

FileChooserService::~FileChooserService() {
  // Dialogs still open are closed without running their callbacks, which are destroyed with the
  // list.
  for (auto& shown : shown_) {
    g_signal_handler_disconnect(shown->dialog.get(), shown->handler);
    shown->dismiss(shown->dialog.get());
  }
}

std::string_view FileChooserService::script() const { return generated::dialog_script_text(); }

void FileChooserService::setup(const ServiceHost& host) { tasks_ = &host.tasks; }

void FileChooserService::on_response(GObject*, int response, gpointer shown) {
  auto* self = static_cast<Shown*>(shown);
  self->service->finish(self, response);
}

// Must be called before the dialog is shown, so that no response is missed. The reference taken
// here keeps a native chooser alive after show() has returned.
void FileChooserService::track(GObject* dialog, void (*dismiss)(GObject*),
                               std::move_only_function<void(GObject*, int)> respond) {
  auto shown = std::make_unique<Shown>(Shown{this, retain(dialog), dismiss, std::move(respond)});
  // The pointer stays good after the move below: the vector takes over the unique_ptr, and the
  // Shown itself stays where it is.
  shown->handler = g_signal_connect(dialog, "response", G_CALLBACK(on_response), shown.get());
  shown_.push_back(std::move(shown));
}

void FileChooserService::finish(Shown* shown, int response) {
  auto it = std::ranges::find_if(shown_, [&](const auto& s) { return s.get() == shown; });
  if (it == shown_.end()) return;
  // Taken off the list before the callback runs: the callback may open another dialog, which grows
  // shown_ and would invalidate `it`. From here on only `owned` is used.
  std::unique_ptr<Shown> owned = std::move(*it);
  shown_.erase(it);
  g_signal_handler_disconnect(owned->dialog.get(), owned->handler);
  owned->respond(owned->dialog.get(), response);
  // Dismissed last, because the callback still reads the chosen file from the dialog.
  owned->dismiss(owned->dialog.get());
}

// `done` gets the chosen item, or nothing when the user gives up. It runs later, from finish(),
// and not at all if the service is destroyed first.
void FileChooserService::show(ChooserRequest request, std::move_only_function<void(ChooserAnswer)> done) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = "Open File";
  if (request.mode == ChooserMode::folder) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title = "Select Folder";
  if (request.mode == ChooserMode::save) action = GTK_FILE_CHOOSER_ACTION_SAVE, title = "Save File";
  if (request.title) title = request.title->c_str();

  NativeChooserSpec spec;
  spec.title = title;
  spec.action = action;
  spec.folder = request.folder;
  // GTK takes a proposed name only where the user can type one, so the other modes ignore it.
  if (request.mode == ChooserMode::save) spec.suggested_name = request.suggested_name;
  for (const auto& filter : request.filters) {
    std::vector<std::string> patterns;
    // Extensions come without their dot: "pdf" becomes "*.pdf".
    for (const auto& extension : filter.extensions) patterns.push_back("*." + extension);
    spec.filters.push_back(make_file_filter(filter.label, patterns));
  }
  auto native = make_native_chooser(spec);

  track(G_OBJECT(native.get()), dismiss_chooser, [done = std::move(done)](GObject* dialog, int response) mutable {
    // Any response but the accept button, closing the window included, counts as no choice.
    done(response == GTK_RESPONSE_ACCEPT ? chosen_item(GTK_FILE_CHOOSER(dialog)) : std::nullopt);
  });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native.get()));
}

void FileChooserService::show_message(MessageRequest request, std::move_only_function<void(bool)> done) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (request.kind == MessageKind::warning) type = GTK_MESSAGE_WARNING;
  if (request.kind == MessageKind::error) type = GTK_MESSAGE_ERROR;

  // The toolkit's own (translated) buttons unless the page names them.
  const bool custom = request.ok_label || request.cancel_label;
  GtkButtonsType buttons = GTK_BUTTONS_NONE;
  // With a label from the page the box starts with no buttons, and all of them are added by hand
  // below.
  if (!custom) {
    if (request.buttons == MessageButtons::ok) buttons = GTK_BUTTONS_OK;
    if (request.buttons == MessageButtons::ok_cancel) buttons = GTK_BUTTONS_OK_CANCEL;
    if (request.buttons == MessageButtons::yes_no) buttons = GTK_BUTTONS_YES_NO;
  }
  // The message goes through "%s" because GTK reads this argument as a printf format, and a "%" in
  // the text would be taken as a conversion.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, type, buttons, "%s", request.message.c_str());
  if (request.title) gtk_window_set_title(GTK_WINDOW(box), request.title->c_str());
  if (custom) {
    const bool yes_no = request.buttons == MessageButtons::yes_no;
    // Naming one label replaces both of the toolkit's buttons: a yes/no box given only "Keep_it"
    // shows that, escaped, beside "No". The defaults keep their single underscore as a mnemonic.
    const std::string ok = request.ok_label ? literal_label(*request.ok_label) : (yes_no ? "_Yes" : "_OK");
    const std::string cancel =
        request.cancel_label ? literal_label(*request.cancel_label) : (yes_no ? "_No" : "_Cancel");
    // A box with only an OK button gets no second one, even when the call names a cancel label.
    if (request.buttons != MessageButtons::ok)
      gtk_dialog_add_button(GTK_DIALOG(box), cancel.c_str(), yes_no ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), ok.c_str(), yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  }

  track(G_OBJECT(box), dismiss_window, [done = std::move(done)](GObject*, int response) mutable {
    // Closing the box without a button gives false, also when OK is its only button.
    done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
  });
  gtk_widget_show(box);
}

// The two levels of optional differ: the outer one is empty when no answer could be had, as before
// setup(), the inner one when the user chose nothing.
std::optional<ChooserAnswer> FileChooserService::choose(ChooserRequest request) {
  if (!tasks_) return std::nullopt;
  return tasks_->wait_on_main<ChooserAnswer>([this, request = std::move(request)](Reply<ChooserAnswer> reply) mutable {
    show(std::move(request), [reply = std::move(reply)](ChooserAnswer answer) mutable { reply(std::move(answer)); });
  });
}

// Reads every member and looks for an error once, at the end. The order of the reads decides which
// error is answered: with `message` missing and `kind` unknown, the page hears about `message`.
// The empty text put in for a missing message never leaves this function.
Arg<MessageRequest> message_request(const Invoke& call) {
  OperationArgs args(call);
  MessageRequest request;
  request.message = args.text("message", true).value_or("");
  request.title = args.text("title");
  request.kind = args.choice<MessageKind>(
      "kind", {{"info", MessageKind::info}, {"warning", MessageKind::warning}, {"error", MessageKind::error}},
      MessageKind::info);
  request.buttons = args.choice<MessageButtons>(
      "buttons",
      {{"ok", MessageButtons::ok}, {"ok_cancel", MessageButtons::ok_cancel}, {"yes_no", MessageButtons::yes_no}},
      MessageButtons::ok);
  request.ok_label = args.text("ok");
  request.cancel_label = args.text("cancel");
  if (auto error = args.error()) return std::unexpected(*error);
  return request;
}

// Reads only the members that belong to the mode: "directory" is ignored when saving and
// "filename" when opening, even with a wrong type.
Arg<ChooserRequest> chooser_request(const Invoke& call, bool save) {
  OperationArgs args(call);
  ChooserRequest request;
  request.title = args.text("title");
  request.filters = args.filters("filters");
  if (save) {
    request.mode = ChooserMode::save;
    request.suggested_name = args.text("filename");
  } else {
    request.mode = args.flag("directory") ? ChooserMode::folder : ChooserMode::open;
  }
  if (auto error = args.error()) return std::unexpected(*error);
  return request;
}

// Returns whether the operation belongs to this service, not whether it succeeded: a call with bad
// arguments is rejected here and still returns true. On false the responder has not been touched.
bool FileChooserService::handle(std::string_view operation, Invoke& call) {
  if (operation == "message") {
    auto request = message_request(call);
    if (!request) {
      call.responder.reject(std::move(request.error()));
      return true;
    }
    // The responder moves into the callback only once the arguments are good, since a refusal
    // above still needs it. The call returns at once, and the page is answered when the user
    // responds.
    show_message(std::move(*request),
                 [responder = std::move(call.responder)](bool ok) mutable { responder.resolve(ok); });
    return true;
  }
  if (operation == "open" || operation == "save") {
    auto request = chooser_request(call, operation == "save");
    if (!request) {
      call.responder.reject(std::move(request.error()));
      return true;
    }
    show(std::move(*request), answer_with_path(std::move(call.responder)));
    return true;
  }
  return false;
}

}  // namespace celdor::platform
