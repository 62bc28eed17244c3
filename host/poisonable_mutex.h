// A mutex that remembers a failure: when an exception leaves a section that
// holds it, the lock is marked poisoned for good. Later holders still get
// the lock, and learn that it is poisoned.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace morvane {

class PoisonableMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonableMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      poisoned_ = owner.poisoned_.load();
    }
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
        owner_->poisoned_.store(true);
      }
    }

    // Whether the lock was poisoned when this holder obtained it.
    bool poisoned() const { return poisoned_; }

   private:
    PoisonableMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
    bool poisoned_ = false;
  };

  Guard lock() { return Guard(*this); }
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace morvane
