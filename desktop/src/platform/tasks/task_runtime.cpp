#include "platform/tasks/task_runtime.hpp"

#include <glib.h>

#include "platform/core/exception_text.hpp"
#include "platform/core/main_thread.hpp"

namespace celdor::platform {
namespace detail {

void post_to_main(std::shared_ptr<TaskShared> shared, std::move_only_function<void()> work) {
  post_to_main_thread([shared = std::move(shared), work = std::move(work)]() mutable {
    bool stopping = false;
    {
      std::lock_guard lock(shared->mutex);
      stopping = shared->stopping;
    }
    // Shutting down happens on the main thread too, so nothing it tears down is used past here.
    if (!stopping) work();
  });
}

}  // namespace detail

namespace {

void run_task(TaskRuntime::Task& task) {
  // A task that throws ends, not the thread that ran it. A call's task answers its call with what
  // it throws before it gets here: what comes here belongs to no call, and is said here.
  try {
    task();
  } catch (...) {
    const auto text = exception_text(std::current_exception());
    g_warning("a task failed: %s", text ? text->c_str() : "an exception that is no std::exception");
  }
  task = nullptr;  // what it held goes now, before the next one starts
}

void work(const std::shared_ptr<detail::TaskShared>& shared) {
  for (;;) {
    TaskRuntime::Task task;
    {
      std::unique_lock lock(shared->mutex);
      shared->work.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      if (shared->stopping) return;
      task = std::move(shared->queue.front());
      shared->queue.pop_front();
    }
    run_task(task);
  }
}

void work_in_order(const std::shared_ptr<detail::TaskShared>& shared, detail::Lane& lane) {
  for (;;) {
    TaskRuntime::Task task;
    {
      std::unique_lock lock(shared->mutex);
      lane.work.wait(lock, [&] { return shared->stopping || !lane.queue.empty(); });
      // A lane ends once it has run what it was given: a save queued behind another is kept.
      if (lane.queue.empty()) return;
      task = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
    run_task(task);
  }
}

}  // namespace

TaskRuntime::TaskRuntime(std::size_t workers)
    : shared_(std::make_shared<detail::TaskShared>()), main_thread_(std::this_thread::get_id()) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([shared = shared_] { work(shared); });
}

TaskRuntime::~TaskRuntime() { shutdown(); }

bool TaskRuntime::spawn(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return false;
    shared_->queue.push_back(std::move(task));
  }
  shared_->work.notify_one();
  return true;
}

bool TaskRuntime::run_in_order(std::string_view name, Task task) {
  std::shared_ptr<detail::Lane> lane;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return false;
    auto it = lanes_.find(name);
    if (it == lanes_.end()) it = lanes_.emplace(std::string(name), std::make_shared<detail::Lane>()).first;
    lane = it->second;
    lane->queue.push_back(std::move(task));
    // The thread holds its lane too: one that a task of its own shut down outlives the map.
    if (!lane->thread.joinable())
      lane->thread = std::thread([shared = shared_, lane] { work_in_order(shared, *lane); });
  }
  lane->work.notify_one();
  return true;
}

void TaskRuntime::shutdown() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->stopping = true;
    dropped.swap(shared_->queue);
  }
  shared_->work.notify_all();
  shared_->replies.notify_all();
  for (auto& [name, lane] : lanes_) lane->work.notify_all();
  dropped.clear();
  const auto end = [](std::thread& thread) {
    // A task cannot wait for its own thread to end.
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
    else if (thread.joinable()) thread.join();
  };
  for (auto& worker : workers_) end(worker);
  workers_.clear();
  for (auto& [name, lane] : lanes_) end(lane->thread);
  lanes_.clear();
}

}  // namespace celdor::platform
