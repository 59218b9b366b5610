/*
 * Builds the GTK objects behind a file choice: named filters, then an unshown native chooser set
 * up from a spec that takes them. Showing it and reading the answer are left to the caller.
 */
#include "platform/services/native_chooser.hpp"

namespace celdor::platform {

GObjectPtr<GtkFileFilter> make_file_filter(const std::string& name, const std::vector<std::string>& patterns,
                                           const std::vector<std::string>& mime_types) {
  // A new filter starts with a floating reference. Sinking it gives the pointer a reference of its
  // own; otherwise a chooser the filter is added to would claim the floating one, and both would
  // release it.
  auto filter = GObjectPtr<GtkFileFilter>(GTK_FILE_FILTER(g_object_ref_sink(gtk_file_filter_new())));
  gtk_file_filter_set_name(filter.get(), name.c_str());
  for (const auto& pattern : patterns) gtk_file_filter_add_pattern(filter.get(), pattern.c_str());
  for (const auto& type : mime_types) gtk_file_filter_add_mime_type(filter.get(), type.c_str());
  return filter;
}

GObjectPtr<GtkFileChooserNative> make_native_chooser(const NativeChooserSpec& spec) {
  // The null labels leave the wording of the two buttons to GTK.
  auto native = adopt(gtk_file_chooser_native_new(spec.title, spec.parent, spec.action, nullptr, nullptr));
  auto* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native.get()), spec.modal);
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& filter : spec.filters) gtk_file_chooser_add_filter(chooser, filter.get());
  if (spec.folder) gtk_file_chooser_set_current_folder(chooser, spec.folder->c_str());
  // A suggested name is passed on in save mode alone, where GTK has a name field to fill; other
  // actions ignore it.
  if (spec.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (spec.suggested_name) gtk_file_chooser_set_current_name(chooser, spec.suggested_name->c_str());
  }
  return native;
}

}  // namespace celdor::platform
