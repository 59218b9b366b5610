#include "platform/core/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/glib_data.hpp"
#include "platform/core/gobject_ptr.hpp"

namespace celdor::platform {
namespace {

std::atomic<std::thread::id> main_thread_id{std::this_thread::get_id()};

}  // namespace

void set_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id.load(); }

void post_to_main_thread(std::move_only_function<void()> work) {
  // An idle source always runs on the thread that iterates the default context, in the order the
  // sources were attached. (The context "invoke" helper would run the work right here whenever it
  // can acquire the context, which it can each time the main thread sits between two iterations.)
  auto [owned, drop_owned] = owned_data(std::make_unique<std::move_only_function<void()>>(std::move(work)));
  const GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<std::move_only_function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, drop_owned);
  g_source_attach(source.get(), nullptr);  // the context holds it from now on
}

}  // namespace celdor::platform
