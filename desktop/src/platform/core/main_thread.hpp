// The main thread: the one that runs the window toolkit and the engine. Work done elsewhere reaches
// it only through post_to_main_thread.
#pragma once

#include <functional>

namespace celdor::platform {

// Records the calling thread as the main thread (until then, the thread that started the process).
void set_main_thread();
bool on_main_thread();

// Runs `work` on the main thread at a coming turn of its loop, after what was posted before it.
// Safe from any thread.
void post_to_main_thread(std::move_only_function<void()> work);

}  // namespace celdor::platform
