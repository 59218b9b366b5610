/*
 * Answers a page's file field with a native GTK chooser. The engine's request is read into
 * patterns and MIME types, these become the chooser's filters, and the signal handler returns
 * while the dialog is still open. The user's answer reaches the page later, through the dialog's
 * "response" signal, and an OpenChooser keeps both the request and the dialog alive between the
 * two.
 */
#include "platform/browsing/file_inputs.hpp"

#include <memory>

#include "platform/core/glib_data.hpp"
#include "platform/services/native_chooser.hpp"
#include "platform/window/window.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kAllFiles = "Tous les fichiers";
constexpr const char* kAccepted = "Fichiers acceptés";
constexpr const char* kTitle = "Choisir un fichier";
constexpr const char* kTitleMany = "Choisir des fichiers";

// An open chooser and the page's request it answers.
struct OpenChooser {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> native;
};

// Each request gets one answer, file names or a cancel. An accept that yields no names counts as a
// cancel too, since an empty GSList is a null pointer.
void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  const GStringListPtr names(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                                                             : nullptr);
  if (names) {
    // Borrows the strings that `names` owns, so `names` must last until the call below. The engine
    // reads up to the closing null.
    std::vector<const char*> strv;
    for (GSList* name = names.get(); name; name = name->next) strv.push_back(static_cast<const char*>(name->data));
    strv.push_back(nullptr);
    webkit_file_chooser_request_select_files(open->request.get(), strv.data());
  } else {
    webkit_file_chooser_request_cancel(open->request.get());
  }
  // Frees `open` once this emission is over; the emission holds the dialog till then.
  g_signal_handlers_disconnect_by_data(dialog, data);
}

}  // namespace

AcceptedTypes accepted_types(WebKitFileChooserRequest* request) {
  AcceptedTypes accepted;
  // The engine's own filter holds both the extensions (as patterns) and the MIME types.
  GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request);
  // No filter means the field restricts nothing; the empty result leaves "Tous les fichiers" as
  // the only filter.
  if (!filter) return accepted;
  if (!gtk_file_filter_get_name(filter)) gtk_file_filter_set_name(filter, "");  // the description needs one
  GVariantPtr described = adopt_variant(gtk_file_filter_to_gvariant(filter));
  GVariantIter* raw_rules = nullptr;
  // GTK serialises a filter as its name and a list of (kind, text) rules. The texts are borrowed
  // from `described`, which must outlive the loop; emplace_back copies them.
  g_variant_get(described.get(), "(&sa(us))", nullptr, &raw_rules);
  const GVariantIterPtr rules(raw_rules);
  guint32 kind = 0;
  const char* text = nullptr;
  while (g_variant_iter_next(rules.get(), "(u&s)", &kind, &text)) {
    if (kind == 0) accepted.patterns.emplace_back(text);
    else accepted.mime_types.emplace_back(text);
  }
  return accepted;
}

// For the pattern "*.md" and the type "text/markdown" the first filter reads "Fichiers acceptés
// (*.md, text/markdown)", and the one for all files follows.
std::vector<GObjectPtr<GtkFileFilter>> file_input_filters(const AcceptedTypes& accepted) {
  std::vector<GObjectPtr<GtkFileFilter>> filters;
  if (!accepted.empty()) {
    std::string names;
    for (const auto* list : {&accepted.patterns, &accepted.mime_types})
      for (const auto& item : *list) names += (names.empty() ? "" : ", ") + item;
    filters.push_back(
        make_file_filter(std::string(kAccepted) + " (" + names + ")", accepted.patterns, accepted.mime_types));
  }
  filters.push_back(make_file_filter(kAllFiles, {"*"}));
  return filters;
}

void FileInputs::watch(Window& window) {
  g_signal_connect(window.web_view(), "run-file-chooser", G_CALLBACK(&FileInputs::on_run_file_chooser), this);
}

gboolean FileInputs::on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  const auto* self = static_cast<FileInputs*>(data);
  Window* window = self->windows_.window_of(view);
  const bool many = webkit_file_chooser_request_get_select_multiple(request);
  auto open = std::make_unique<OpenChooser>();
  // The handler returns before the user has chosen, so the request needs a reference of its own.
  open->request = retain(request);
  NativeChooserSpec spec;
  spec.title = many ? kTitleMany : kTitle;
  spec.parent = window ? window->gtk_window() : nullptr;
  spec.modal = true;
  spec.multiple = many;
  spec.filters = file_input_filters(accepted_types(request));
  open->native = make_native_chooser(spec);
  // Taken before `open` is moved away in the next call.
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(open->native.get());
  connect_owned(dialog, "response", G_CALLBACK(&on_response), std::move(open));
  gtk_native_dialog_show(dialog);
  // TRUE tells the engine that the request is handled here, so its default chooser stays closed.
  return TRUE;
}

}  // namespace celdor::platform
