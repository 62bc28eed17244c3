#include "platform/lifetime_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace morvane::platform {

namespace {

class LifetimeThread {
 public:
  Status start() {
    try {
      std::thread([this] { serve(); }).detach();
    } catch (const std::system_error& failure) {
      return make_error(failure.code().message());
    }
    return Status::success();
  }

  void run(const std::function<void()>& task) {
    bool done = false;
    std::unique_lock lock(mutex_);
    queue_.push_back([&] {
      task();
      std::lock_guard finished(mutex_);
      done = true;
      done_.notify_all();
    });
    queued_.notify_one();
    done_.wait(lock, [&] { return done; });
  }

 private:
  [[noreturn]] void serve() {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return !queue_.empty(); });
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

Status run_on_lifetime_thread(const std::function<void()>& task) {
  // Never destroyed: the thread still waits on it while the host exits.
  static LifetimeThread* const thread = new LifetimeThread;
  static const Status started = thread->start();
  if (!started) return started;
  thread->run(task);
  return Status::success();
}

}  // namespace morvane::platform
