#include "platform/dispatch/Queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "tests/support/Patience.h"

namespace dispatch {
namespace {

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
        if (running.fetch_add(1) != 0)
          overlapped = true;
        std::this_thread::yield();
        order.push_back(i);
        running.fetch_sub(1);
        if (i == kBlocks - 1)
          finished.set_value();
      });
    }
  }  // the queued blocks still run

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
  for (const auto& [queue, label] : cases) {
    std::promise<std::string> seen;
    queue.async([&] { seen.set_value(Queue::currentLabel()); });
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(testsupport::kPatience), std::future_status::ready) << label;
    EXPECT_EQ(future.get(), label);
    EXPECT_EQ(queue.label(), label);
  }

  Clock::install(std::make_shared<ManualClock>());
  std::vector<std::string> onMain;
  Queue::main().async([&] { onMain.push_back(Queue::currentLabel()); });
  Queue::main().asyncAfter(seconds(0), [&] { onMain.push_back(Queue::currentLabel()); });
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(onMain, (std::vector<std::string>{"main", "main"}));
  EXPECT_EQ(Queue::currentLabel(), "");
}

// Delays off the main thread go through the shared delay thread, which must
// wait on the installed clock.
TEST(QueueTest, AsyncAfterOnWorkerQueuesFiresWhenTheManualClockGetsThere) {
  auto clock = std::make_shared<ManualClock>();
  Clock::install(clock);
  std::shared_ptr<Queue> serial = Queue::makeSerial("test.delayed");
  std::atomic<int> fired = 0;
  std::promise<std::string> onGlobal, onSerial;
  Queue::global().asyncAfter(seconds(0.5), [&] {
    ++fired;
    onGlobal.set_value(Queue::currentLabel());
  });
  serial->asyncAfter(seconds(0.5), [&] {
    ++fired;
    onSerial.set_value(Queue::currentLabel());
  });
  // Markers due just before: the delay thread hands blocks on in time order
  // and the serial queue keeps it, so a block fired early runs before them.
  std::promise<int> globalMarker, serialMarker;
  Queue::global().asyncAfter(seconds(0.49), [&] { globalMarker.set_value(fired); });
  serial->asyncAfter(seconds(0.49), [&] { serialMarker.set_value(fired); });
  serial.reset();  // the pending blocks keep their queue

  auto global = onGlobal.get_future();
  auto serialDone = onSerial.get_future();
  auto globalSeen = globalMarker.get_future();
  auto serialSeen = serialMarker.get_future();
  clock->advance(seconds(0.49));
  ASSERT_EQ(globalSeen.wait_for(testsupport::kPatience), std::future_status::ready);
  ASSERT_EQ(serialSeen.wait_for(testsupport::kPatience), std::future_status::ready);
  EXPECT_EQ(globalSeen.get(), 0);
  EXPECT_EQ(serialSeen.get(), 0);

  clock->advance(seconds(0.01));
  ASSERT_EQ(global.wait_for(testsupport::kPatience), std::future_status::ready);
  ASSERT_EQ(serialDone.wait_for(testsupport::kPatience), std::future_status::ready);
  EXPECT_EQ(global.get(), "global.standard");
  EXPECT_EQ(serialDone.get(), "test.delayed");
}

}  // namespace
}  // namespace dispatch
