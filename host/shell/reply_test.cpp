/*
 * Records what `deliver` receives and checks that repeated, missing and racing answers each end in
 * one envelope.
 */
#include "shell/reply.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace morvane::shell {
namespace {

TEST(Reply, OnlyTheFirstAnswerIsDelivered) {
  std::vector<std::string> delivered;
  {
    Reply reply("c", [&](std::string envelope) { delivered.push_back(envelope); });
    reply.resolve(1);
    reply.reject("late");
    reply.resolve(2);
  }
  // The reply is already destroyed here, so the count also shows that its destructor added no
  // second envelope.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], R"({"ok":true,"value":1})");
}

TEST(Reply, ADroppedCallIsRejectedRatherThanLeftHanging) {
  std::vector<std::string> delivered;
  {
    Reply reply("start_backend", [&](std::string envelope) { delivered.push_back(envelope); });
    // Both handles share one slot, so dropping the two of them gives one rejection.
    Reply copy = reply;
  }
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0],
            R"({"ok":false,"error":"Command start_backend ended without an answer"})");
}

TEST(Reply, AnswersRacingFromManyThreadsDeliverOnce) {
  std::atomic<int> count{0};
  Reply reply("c", [&](std::string) { ++count; });
  std::vector<std::thread> threads;
  // Each thread holds its own copy, and any of the eight values may win, so the count is checked
  // and not the value.
  for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(i); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(count.load(), 1);
  EXPECT_TRUE(reply.answered());
}

}  // namespace
}  // namespace morvane::shell
