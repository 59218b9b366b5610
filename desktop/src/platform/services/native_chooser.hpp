// The desktop's own file chooser (a portal's when there is one), made the same way for the page's
// chooser commands and for the file inputs of its forms.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {

// A named choice of files: those matching any of the patterns ("*.md") or media types.
GObjectPtr<GtkFileFilter> make_file_filter(const std::string& name, const std::vector<std::string>& patterns,
                                           const std::vector<std::string>& mime_types = {});

struct NativeChooserSpec {
  const char* title = "";
  GtkWindow* parent = nullptr;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool modal = false;
  bool multiple = false;
  std::vector<GObjectPtr<GtkFileFilter>> filters;  // in the order shown; the first is chosen
  std::optional<std::string> folder;               // where it opens
  std::optional<std::string> suggested_name;       // to save as; a save always confirms replacing
};

// Only local files: the program reads and writes paths.
GObjectPtr<GtkFileChooserNative> make_native_chooser(const NativeChooserSpec& spec);

}  // namespace celdor::platform
