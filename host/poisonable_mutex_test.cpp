/*
 * Shows that an exception escaping a held section poisons the lock for good, while one already
 * unwinding when the lock is taken leaves it unpoisoned.
 */
#include "poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace morvane {
namespace {

TEST(PoisonableMutex, AFailureWhileHeldPoisonsItForGood) {
  PoisonableMutex mutex;
  EXPECT_FALSE(mutex.lock().poisoned());
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  // Still obtained, with the knowledge that it is poisoned, from any thread.
  bool seen = false;
  std::thread([&] { seen = mutex.lock().poisoned(); }).join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(mutex.lock().poisoned());
}

TEST(PoisonableMutex, AnExceptionAlreadyInFlightDoesNotPoison) {
  PoisonableMutex mutex;
  // The destructor locks during unwinding, so the guard counts one uncaught exception on entry and
  // one on exit; 1 > 1 is false.
  struct LocksDuringUnwind {
    PoisonableMutex& mutex;
    ~LocksDuringUnwind() { auto guard = mutex.lock(); }
  };
  try {
    LocksDuringUnwind unwinding{mutex};
    throw std::runtime_error("outside the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(mutex.poisoned());
}

}  // namespace
}  // namespace morvane
