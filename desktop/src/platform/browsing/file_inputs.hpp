// The chooser of a page's file field (<input type=file>): the types its `accept` names are the
// filter in use, "Tous les fichiers" the last one.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/core/gobject_ptr.hpp"
#include "platform/window/window_lookup.hpp"

namespace celdor::platform {

class Window;

// What a field accepts, as the engine hands it over: file name patterns ("*.md") and MIME types.
struct AcceptedTypes {
  std::vector<std::string> patterns;
  std::vector<std::string> mime_types;
  bool empty() const { return patterns.empty() && mime_types.empty(); }
};

AcceptedTypes accepted_types(WebKitFileChooserRequest* request);

// The chooser's filters for `accepted`, the one in use first.
std::vector<GObjectPtr<GtkFileFilter>> file_input_filters(const AcceptedTypes& accepted);

class FileInputs {
 public:
  explicit FileInputs(const WindowLookup& windows) : windows_(windows) {}
  FileInputs(const FileInputs&) = delete;
  FileInputs& operator=(const FileInputs&) = delete;

  void watch(Window& window);

 private:
  static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);

  const WindowLookup& windows_;
};

}  // namespace celdor::platform
