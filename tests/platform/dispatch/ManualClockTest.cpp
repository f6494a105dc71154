#include "platform/dispatch/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "tests/support/Patience.h"

namespace dispatch {
namespace {

// Waits on `clock` the way the queues do: re-checking after every return.
void waitForDeadline(ManualClock& clock, TimePoint deadline) {
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  while (clock.now() < deadline)
    clock.waitUntil(lock, cv, deadline);
}

TEST(ManualClockTest, WaiterWakesOnlyWhenAdvanceReachesItsDeadline) {
  ManualClock clock;
  TimePoint deadline = clock.now() + seconds(0.5);
  std::atomic<bool> woke = false;
  std::thread waiter([&] {
    waitForDeadline(clock, deadline);
    woke = true;
  });

  // A waiter due on the first step wakes from it: once it has, that step's
  // wake-ups are over, and the later waiter still waits.
  std::promise<void> earlierWoke;
  std::thread earlier([&] {
    waitForDeadline(clock, deadline - seconds(0.01));
    earlierWoke.set_value();
  });

  clock.advance(seconds(0.49));
  EXPECT_EQ(earlierWoke.get_future().wait_for(testsupport::kPatience), std::future_status::ready);
  EXPECT_FALSE(woke);
  earlier.join();

  clock.advance(seconds(0.01));
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.now(), deadline);
}

// Many threads entering and leaving waits while the clock moves: every wait
// ends, and no waiter is touched after it left (AddressSanitizer watches).
TEST(ManualClockTest, WaitersComingAndGoingDuringAdvancesAllFinish) {
  ManualClock clock;
  constexpr int kThreads = 4;
  constexpr int kWaits = 50;
  std::atomic<int> finished = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kWaits; ++i)
        waitForDeadline(clock, clock.now() + seconds(0.001));
      ++finished;
    });
  }
  auto giveUp = std::chrono::steady_clock::now() + testsupport::kPatience;
  while (finished < kThreads && std::chrono::steady_clock::now() < giveUp) {
    clock.advance(seconds(0.001));
    std::this_thread::yield();
  }
  EXPECT_EQ(finished, kThreads);
  clock.advance(seconds(1));  // frees any thread left, so the joins end
  for (auto& thread : threads)
    thread.join();
}

}  // namespace
}  // namespace dispatch
