/*
 * Runs each fork on one detached thread that also reaps the children. A caller queues a task,
 * announces it through an eventfd and waits until it has run. The thread polls that eventfd beside
 * the children's pidfds, reaps those that ended and then empties the queue. The thread and its
 * state are made on the first call and shared by later ones.
 */
#include "platform/lifetime_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
// This glibc's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace morvane::platform {

namespace {

class LifetimeThread {
 public:
  Status start() {
    wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) return make_error(std::strerror(errno));
    try {
      std::thread([this] { serve(); }).detach();
    } catch (const std::system_error& failure) {
      return make_error(failure.code().message());
    }
    return Status::success();
  }

  Result<pid_t> fork_child(const std::function<void()>& become_child) {
    pid_t pid = -1;
    int error = 0;
    // errno belongs to the thread that forked, so the task copies it out. Capturing locals by
    // reference works because run returns only after the task has finished.
    run([&] {
      pid = ::fork();
      if (pid == 0) {
        become_child();
        ::_exit(127);
      }
      if (pid < 0) {
        error = errno;
        return;
      }
      // Opened before the child can be reaped, so it names that child.
      if (UniqueFd pidfd(::pidfd_open(pid, 0)); pidfd) children_.push_back(std::move(pidfd));
    });
    if (pid < 0) return make_error(std::strerror(error));
    return pid;
  }

 private:
  // Must not be called from the serving thread, which would then wait for itself.
  void run(const std::function<void()>& task) {
    bool done = false;
    std::unique_lock lock(mutex_);
    queue_.push_back([&] {
      task();
      std::lock_guard finished(mutex_);
      done = true;
      done_.notify_all();
    });
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    // The lock is held from the push until this wait releases it, so the finishing notification
    // cannot come too early.
    done_.wait(lock, [&] { return done; });
  }

  [[noreturn]] void serve() {
    for (;;) {
      // Rebuilt each round so that fds[0] is the eventfd and fds[i] matches children_[i - 1].
      std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}};
      for (const auto& child : children_) fds.push_back({child.get(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      // Reaping comes before the queue: a fork run first would append a pidfd that fds lacks, and
      // reap_ended would drop it when it replaces children_.
      reap_ended(fds);
      if (fds[0].revents & POLLIN) run_queued();
    }
  }

  // A child's pidfd becomes readable once it has exited.
  void reap_ended(const std::vector<pollfd>& fds) {
    std::vector<UniqueFd> running;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      siginfo_t info{};
      int waited = 0;
      if (fds[i].revents != 0) waited = ::waitid(P_PIDFD, static_cast<id_t>(fds[i].fd), &info, WEXITED | WNOHANG);
      // Kept while it runs; gone once reaped, here or (with an error) elsewhere.
      const bool runs = fds[i].revents == 0 || (waited == 0 && info.si_pid == 0) || (waited < 0 && errno == EINTR);
      if (runs) running.push_back(std::move(children_[i - 1]));
    }
    children_ = std::move(running);
  }

  void run_queued() {
    // The counter is cleared before the queue is emptied, so a task pushed afterwards makes the
    // next poll return.
    std::uint64_t count = 0;
    (void)!::read(wake_.get(), &count, sizeof count);
    for (;;) {
      std::function<void()> next;
      {
        // Released before the task runs, because the task locks the same mutex to mark itself
        // done.
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
  }

  UniqueFd wake_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<void()>> queue_;
  // Only the thread itself touches these.
  std::vector<UniqueFd> children_;
};

}  // namespace

Result<pid_t> fork_on_lifetime_thread(const std::function<void()>& become_child) {
  // Never destroyed: the thread still waits on it while the host exits.
  static LifetimeThread* const thread = new LifetimeThread;
  // Initialised once even when first calls race; a failed start is kept and returned to later
  // calls too.
  static const Status started = thread->start();
  if (!started) return make_error(started.error());
  return thread->fork_child(become_child);
}

}  // namespace morvane::platform
