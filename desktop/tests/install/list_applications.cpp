// Prints what GIO makes of the desktop's applications under this process's environment: a line
// "app\t<id>\t<name>\t<file>" for each application, then the same line, starting with "default",
// for the default application of text/markdown (empty fields when there is none). GIO reads the
// desktop's files once per process, so a test asks a new process each time.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <unistd.h>

#include <cstdio>

#include "platform/core/gobject_ptr.hpp"

namespace {

using celdor::platform::GObjectPtr;

void print(const char* what, GAppInfo* app) {
  const char* id = app ? g_app_info_get_id(app) : nullptr;
  const char* name = app ? g_app_info_get_name(app) : nullptr;
  const char* file =
      app && G_IS_DESKTOP_APP_INFO(app) ? g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app)) : nullptr;
  std::printf("%s\t%s\t%s\t%s\n", what, id ? id : "", name ? name : "", file ? file : "");
}

}  // namespace

int main() {
  GList* all = g_app_info_get_all();
  for (GList* item = all; item; item = item->next) {
    GObjectPtr<GAppInfo> app(G_APP_INFO(item->data));
    print("app", app.get());
  }
  g_list_free(all);
  GObjectPtr<GAppInfo> markdown(g_app_info_get_default_for_type("text/markdown", FALSE));
  print("default", markdown.get());
  markdown.reset();
  // Ends as the program does. GIO's threads that watch the desktop's folders may still hold what
  // they were building, which the sanitizer build's leak check, run by exit(), would report as this
  // helper's leaks, then end it before its output is flushed.
  std::fflush(stdout);
  _exit(0);
}
