/*
 * Moves work off the caller's thread in two ways: a new detached thread for one job, or a queue
 * drained by a single detached thread that runs until the process ends. Neither hands back a
 * result, so a job must report through what it captured.
 */
#include "app/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace morvane::app {

namespace {

class SerialWorker {
 public:
  SerialWorker() { std::thread([this] { run(); }).detach(); }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    queued_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs with the mutex released, so post never waits for a job in progress.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace

void run_blocking(std::function<void()> job) { std::thread(std::move(job)).detach(); }

void run_in_order(std::function<void()> job) {
  // Never destroyed: its thread may still be in a job while the process
  // exits.
  static SerialWorker* const worker = new SerialWorker;
  worker->post(std::move(job));
}

}  // namespace morvane::app
