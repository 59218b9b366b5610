// The task runtime: a small fixed pool of worker threads for the calls that wait (the choosers),
// lanes that each run their tasks one at a time in the order given (a window's file work), and
// the one way a task waits for work that must happen on the main thread.
//
// A waiting task sleeps on a condition variable until the main thread hands it a result through
// a Reply. When the runtime shuts down (when the application is torn down, before the program
// ends), the workers' queued tasks are dropped, waiting tasks wake with nothing, the lanes run
// what they were given (file work: a save must not be lost because the window closed) and every
// thread is joined.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace celdor::platform {

namespace detail {

// Shared by the runtime, its workers, waiting tasks and the main thread; whoever still holds it
// keeps it alive, so an answer that comes late never touches a runtime that has gone.
struct TaskShared {
  std::mutex mutex;
  std::condition_variable work;     // a task was queued, or the runtime is stopping
  std::condition_variable replies;  // a reply was given or dropped, or the runtime is stopping
  std::deque<std::move_only_function<void()>> queue;
  bool stopping = false;
};

// One lane: its own thread, started with the first task, and the tasks waiting for it.
struct Lane {
  std::condition_variable work;
  std::deque<std::move_only_function<void()>> queue;
  std::thread thread;
};

template <class T>
struct ReplySlot {
  std::optional<T> value;
  bool closed = false;
};

// Runs `work` on the main thread at its next turn, unless the runtime is stopping by then.
void post_to_main(std::shared_ptr<TaskShared> shared, std::move_only_function<void()> work);

}  // namespace detail

// Hands one result to the task waiting for it. Call it once, from any thread; dropping it
// uncalled wakes the task with nothing.
template <class T>
class Reply {
 public:
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) = delete;
  Reply(const Reply&) = delete;
  ~Reply() { close(std::nullopt); }

  void operator()(T value) { close(std::move(value)); }

 private:
  friend class TaskRuntime;
  Reply(std::shared_ptr<detail::TaskShared> shared, std::shared_ptr<detail::ReplySlot<T>> slot)
      : shared_(std::move(shared)), slot_(std::move(slot)) {}

  void close(std::optional<T> value) {
    if (!slot_) return;
    {
      std::lock_guard lock(shared_->mutex);
      slot_->value = std::move(value);
      slot_->closed = true;
    }
    shared_->replies.notify_all();
    slot_.reset();
    shared_.reset();
  }

  std::shared_ptr<detail::TaskShared> shared_;
  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

class TaskRuntime {
 public:
  using Task = std::move_only_function<void()>;

  // Enough for several choosers open at once; a further task queues until a worker is free.
  static constexpr std::size_t kDefaultWorkers = 4;

  // Starts the workers. The constructing thread is the main thread.
  explicit TaskRuntime(std::size_t workers = kDefaultWorkers);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues `task` for the next free worker. False, and the task is dropped, once shut down.
  bool spawn(Task task);

  // Queues `task` on the lane named `lane`, whose tasks run one after the other, each once the
  // one queued before it has ended, on a thread of the lane's own: a long one holds up its lane,
  // never the main thread or another lane. False, and the task is dropped, once shut down.
  bool run_in_order(std::string_view lane, Task task);

  // Drops the workers' tasks not yet started, wakes every waiting task with nothing (and any that
  // waits from now on), lets each lane run what it was given, and joins the workers and the lanes.
  void shutdown();

  // From a task: runs `start` on the main thread and waits until the Reply it receives is given
  // a result. Nothing when the Reply is dropped uncalled or the runtime shuts down first, and at
  // once when called on the main thread, which would otherwise wait for itself.
  template <class T>
  std::optional<T> wait_on_main(std::move_only_function<void(Reply<T>)> start) {
    if (std::this_thread::get_id() == main_thread_) return std::nullopt;
    auto slot = std::make_shared<detail::ReplySlot<T>>();
    detail::post_to_main(
        shared_, [start = std::move(start), reply = Reply<T>(shared_, slot)]() mutable { start(std::move(reply)); });
    std::unique_lock lock(shared_->mutex);
    shared_->replies.wait(lock, [&] { return slot->closed || shared_->stopping; });
    return std::move(slot->value);
  }

 private:
  std::shared_ptr<detail::TaskShared> shared_;
  std::thread::id main_thread_;
  std::vector<std::thread> workers_;
  std::map<std::string, std::shared_ptr<detail::Lane>, std::less<>> lanes_;  // under shared_->mutex
};

}  // namespace celdor::platform
