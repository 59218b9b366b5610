// Prints what GIO makes of the desktop's applications under this process's environment: a line
// "app\t<id>\t<name>\t<file>" for each application, then the same line, starting with "default",
// for the default application of text/markdown (empty fields when there is none). GIO reads the
// desktop's files once per process, so a test asks a new process each time.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdio>

#include "gio_modules.hpp"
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
  celdor::test::scan_gio_modules_unchecked();
  GList* all = g_app_info_get_all();
  for (GList* item = all; item; item = item->next) {
    GObjectPtr<GAppInfo> app(G_APP_INFO(item->data));
    print("app", app.get());
  }
  g_list_free(all);
  GObjectPtr<GAppInfo> markdown(g_app_info_get_default_for_type("text/markdown", FALSE));
  print("default", markdown.get());
  return 0;
}
