#include "platform/browsing/file_inputs.hpp"

#include <memory>

#include "platform/core/application.hpp"
#include "platform/core/glib_data.hpp"

namespace celdor::platform {
namespace {

constexpr const char* kAllFiles = "Tous les fichiers";
constexpr const char* kAccepted = "Fichiers acceptés";
constexpr const char* kTitle = "Choisir un fichier";
constexpr const char* kTitleMany = "Choisir des fichiers";

GObjectPtr<GtkFileFilter> new_filter(const std::string& name) {
  auto filter = sink(gtk_file_filter_new());
  gtk_file_filter_set_name(filter.get(), name.c_str());
  return filter;
}

// An open chooser and the page's request it answers.
struct OpenChooser {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> native;
};

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* open = static_cast<OpenChooser*>(data);
  const GStringListPtr names(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                                                             : nullptr);
  if (names) {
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
  if (!filter) return accepted;
  if (!gtk_file_filter_get_name(filter)) gtk_file_filter_set_name(filter, "");  // the description needs one
  GVariantPtr described = adopt_variant(gtk_file_filter_to_gvariant(filter));
  GVariantIter* raw_rules = nullptr;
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

std::vector<GObjectPtr<GtkFileFilter>> file_input_filters(const AcceptedTypes& accepted) {
  std::vector<GObjectPtr<GtkFileFilter>> filters;
  if (!accepted.empty()) {
    std::string names;
    for (const auto* list : {&accepted.patterns, &accepted.mime_types})
      for (const auto& item : *list) names += (names.empty() ? "" : ", ") + item;
    auto filter = new_filter(std::string(kAccepted) + " (" + names + ")");
    for (const auto& pattern : accepted.patterns) gtk_file_filter_add_pattern(filter.get(), pattern.c_str());
    for (const auto& type : accepted.mime_types) gtk_file_filter_add_mime_type(filter.get(), type.c_str());
    filters.push_back(std::move(filter));
  }
  auto all = new_filter(kAllFiles);
  gtk_file_filter_add_pattern(all.get(), "*");
  filters.push_back(std::move(all));
  return filters;
}

void FileInputs::watch(Window& window) {
  g_signal_connect(window.web_view(), "run-file-chooser", G_CALLBACK(&FileInputs::on_run_file_chooser), this);
}

gboolean FileInputs::on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  const auto* self = static_cast<FileInputs*>(data);
  Window* window = self->app_.window_of(view);
  const bool many = webkit_file_chooser_request_get_select_multiple(request);
  auto open = std::make_unique<OpenChooser>();
  open->request = retain(request);
  open->native = adopt(gtk_file_chooser_native_new(many ? kTitleMany : kTitle, window ? window->gtk_window() : nullptr,
                                                   GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  auto* chooser = GTK_FILE_CHOOSER(open->native.get());
  gtk_file_chooser_set_select_multiple(chooser, many);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (auto& filter : file_input_filters(accepted_types(request))) gtk_file_chooser_add_filter(chooser, filter.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(open->native.get()), TRUE);
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(open->native.get());
  connect_owned(dialog, "response", G_CALLBACK(&on_response), std::move(open));
  gtk_native_dialog_show(dialog);
  return TRUE;
}

}  // namespace celdor::platform
