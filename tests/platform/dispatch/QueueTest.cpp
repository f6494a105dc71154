/*
 * Checks dispatch queues: a serial queue runs its blocks one at a time, in order, even after its
 * last handle is gone; global queues run blocks side by side; Queue::currentLabel names the queue
 * running the calling block and is empty elsewhere; and asyncAfter on worker queues waits on the
 * installed clock through a shared delay thread. WatchedClock wraps a ManualClock and records
 * every deadline a thread starts to wait for, so the last test can see the delay thread asleep
 * before it moves the clock.
 */
#include "platform/dispatch/Queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "tests/support/Patience.h"

namespace dispatch {
namespace {

// The queue handle dies at the end of the inner scope while most of the 200 blocks are still
// pending, and they must all run anyway.
TEST(QueueTest, SerialQueueRunsOneAtATimeInOrderAndFinishesAfterItsLastReference) {
  constexpr int kBlocks = 200;
  std::vector<int> order;
  std::atomic<int> running = 0;
  std::atomic<bool> overlapped = false;
  std::promise<void> finished;
  {
    auto queue = Queue::makeSerial("test.serial");
    for (int i = 0; i < kBlocks; ++i) {
      queue->async([&, i] {
        // fetch_add returns the count from before this block entered, so anything but 0 means
        // another block of the queue was running at the same time.
        if (running.fetch_add(1) != 0)
          overlapped = true;
        std::this_thread::yield();
        // order is pushed to without a lock; this relies on the serial queue running one block at
        // a time, which the overlapped flag checks.
        order.push_back(i);
        running.fetch_sub(1);
        // Blocks run in order, so when the last one signals, every earlier block has already
        // pushed its index.
        if (i == kBlocks - 1)
          finished.set_value();
      });
    }
  }  // the queued blocks still run

  // Reading order only after the future is ready makes the queue thread's writes visible to this
  // thread.
  ASSERT_EQ(finished.get_future().wait_for(testsupport::kPatience), std::future_status::ready);
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(kBlocks);
  for (int i = 0; i < kBlocks; ++i)
    expected[i] = i;
  EXPECT_EQ(order, expected);
}

TEST(QueueTest, GlobalQueueRunsBlocksConcurrently) {
  // Each block waits for the other: only two threads at once let both end.
  std::latch bothStarted(2);
  std::promise<void> first, second;
  auto meetThenSignal = [&](std::promise<void>& done) {
    return [&] {
      // If the queue ran its blocks one by one, the first would hold its thread here forever and
      // both futures would time out after kPatience.
      bothStarted.arrive_and_wait();
      done.set_value();
    };
  };
  Queue::global(QualityOfService::utility).async(meetThenSignal(first));
  Queue::global(QualityOfService::utility).async(meetThenSignal(second));
  EXPECT_EQ(first.get_future().wait_for(testsupport::kPatience), std::future_status::ready);
  EXPECT_EQ(second.get_future().wait_for(testsupport::kPatience), std::future_status::ready);
}

TEST(QueueTest, CurrentLabelNamesTheQueueRunningTheBlock) {
  // On the test's own thread, outside any queue, the label is empty.
  EXPECT_EQ(Queue::currentLabel(), "");

  struct Case {
    Queue& queue;
    const char* label;
  };
  auto serial = Queue::makeSerial("com.reclip.test");
  std::vector<Case> cases{
      {Queue::global(QualityOfService::userInteractive), "global.userInteractive"},
      {Queue::global(QualityOfService::userInitiated), "global.userInitiated"},
      {Queue::global(QualityOfService::standard), "global.standard"},
      {Queue::global(QualityOfService::utility), "global.utility"},
      {Queue::global(QualityOfService::background), "global.background"},
      {*serial, "com.reclip.test"}};
  // Each global queue is labelled global. plus its quality of service; a serial queue keeps the
  // label it was made with.
  for (const auto& [queue, label] : cases) {
    std::promise<std::string> seen;
    queue.async([&] { seen.set_value(Queue::currentLabel()); });
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(testsupport::kPatience), std::future_status::ready) << label;
    EXPECT_EQ(future.get(), label);
    EXPECT_EQ(queue.label(), label);
  }

  // With a ManualClock a zero delay is already due, so runUntilIdle runs both main-queue blocks on
  // this thread without real time passing; inside them the label is main, and afterwards it is
  // empty again.
  Clock::install(std::make_shared<ManualClock>());
  std::vector<std::string> onMain;
  Queue::main().async([&] { onMain.push_back(Queue::currentLabel()); });
  Queue::main().asyncAfter(seconds(0), [&] { onMain.push_back(Queue::currentLabel()); });
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(onMain, (std::vector<std::string>{"main", "main"}));
  EXPECT_EQ(Queue::currentLabel(), "");
}

// A manual clock that tells until when threads wait on it, so that a test
// sees the delay thread decide to wait rather than hoping it has.
class WatchedClock final : public Clock {
 public:
  TimePoint now() const override { return manual.now(); }
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override {
    {
      // The deadline is recorded before the real wait begins and is never removed, so
      // someoneWaitsUntil still finds it after the waiter has woken.
      std::lock_guard guard(mutex_);
      deadlines_.push_back(deadline);
    }
    waited_.notify_all();
    manual.waitUntil(lock, cv, deadline);
  }
  bool someoneWaitsUntil(TimePoint deadline) {
    std::unique_lock lock(mutex_);
    // Returns false if no thread asked to wait until exactly this deadline within kPatience.
    return waited_.wait_for(lock, testsupport::kPatience, [&] {
      return std::find(deadlines_.begin(), deadlines_.end(), deadline) != deadlines_.end();
    });
  }

  ManualClock manual;

 private:
  std::mutex mutex_;
  std::condition_variable waited_;
  std::vector<TimePoint> deadlines_;
};

// Delays off the main thread go through the shared delay thread, which must
// wait on the installed clock.
TEST(QueueTest, AsyncAfterOnWorkerQueuesFiresWhenTheManualClockGetsThere) {
  auto clock = std::make_shared<WatchedClock>();
  Clock::install(clock);
  std::shared_ptr<Queue> serial = Queue::makeSerial("test.delayed");
  std::promise<std::string> onGlobal, onSerial;
  Queue::global().asyncAfter(seconds(0.5), [&] { onGlobal.set_value(Queue::currentLabel()); });
  serial->asyncAfter(seconds(0.5), [&] { onSerial.set_value(Queue::currentLabel()); });
  // When the block later runs, currentLabel still reports test.delayed.
  serial.reset();  // the pending block keeps its queue

  auto global = onGlobal.get_future();
  auto serialDone = onSerial.get_future();
  // 0.49 s is short of the 0.5 s delay, so neither block may be due yet.
  clock->manual.advance(seconds(0.49));
  // Waiting until the blocks are due, the delay thread has fired neither.
  ASSERT_TRUE(clock->someoneWaitsUntil(ManualClock::kStart + seconds(0.5)));
  // A zero wait only looks at the future's state and does not block.
  EXPECT_EQ(global.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(serialDone.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  clock->manual.advance(seconds(0.01));
  ASSERT_EQ(global.wait_for(testsupport::kPatience), std::future_status::ready);
  ASSERT_EQ(serialDone.wait_for(testsupport::kPatience), std::future_status::ready);
  // Queue::global() with no argument is the standard quality of service.
  EXPECT_EQ(global.get(), "global.standard");
  EXPECT_EQ(serialDone.get(), "test.delayed");
}

}  // namespace
}  // namespace dispatch
