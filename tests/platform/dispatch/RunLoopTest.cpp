/*
 * Checks the main RunLoop on a ManualClock: the order blocks and timers run in, cancelling by
 * destroying a Timer, repeating timers, turn observers and how an idle run sleeps in its event
 * source; then, on the real clock and real threads, waking, stopping and runUntil. RunLoopTest
 * installs a fresh ManualClock for each test, logs what runs into one string and keeps scheduled
 * timers in a vector so they stay pending. Each OrderCase gives a setup and steps that each
 * advance the clock, run until idle and compare the whole log.
 */
#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/Queue.h"
#include "tests/support/Patience.h"

namespace dispatch {
namespace {

RunLoop& loop() {
  return RunLoop::main();
}

// Drives the main run loop on a manual clock and logs what ran.
class RunLoopTest : public testing::Test {
 public:
  // Installed per test, so each test starts on a clock of its own; start reads that clock, which
  // is why it is declared after clock, members being initialised in declaration order.
  void SetUp() override { Clock::install(clock); }

  TimePoint at(double s) const { return start + seconds(s); }
  Block append(std::string text) {
    return [this, text] { log += text; };
  }
  void post(std::string text) { loop().perform(append(std::move(text))); }
  void schedule(double s, std::string text) {
    // Destroying a Timer cancels it, so each one is kept here until the fixture goes away.
    timers.push_back(loop().schedule(at(s), append(std::move(text))));
  }
  void advanceAndRun(double s) {
    clock->advance(seconds(s));
    loop().runUntilIdle();
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  TimePoint start = clock->now();
  std::string log;
  std::vector<std::unique_ptr<Timer>> timers;
};

struct OrderCase {
  const char* name;
  std::function<void(RunLoopTest&)> setUp;
  // Each step advances the clock, runs the loop until idle, then checks the
  // whole log so far.
  struct Step {
    // Relative to the previous step, not to start.
    double advance;
    const char* log;
  };
  std::vector<Step> steps;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.name;
}

class RunLoopOrderTest : public RunLoopTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(RunLoopOrderTest, RunsInOrder) {
  GetParam().setUp(*this);
  for (const auto& step : GetParam().steps) {
    advanceAndRun(step.advance);
    EXPECT_EQ(log, step.log) << "after advancing " << step.advance;
  }
}

const std::vector<OrderCase> kOrderCases = {
    {"BlocksInPostingOrder",
     [](RunLoopTest& t) {
       t.post("a");
       t.post("b");
       t.post("c");
     },
     {{0, "abc"}}},
    {"SameDueTimersInSchedulingOrder",
     [](RunLoopTest& t) {
       // All three fall due at 1 s: 0.999 s is not enough, and the next 0.001 s runs them in the
       // order they were scheduled.
       t.schedule(1, "a");
       t.schedule(1, "b");
       t.schedule(1, "c");
     },
     {{0.999, ""}, {0.001, "abc"}}},
    {"EarlierDueFirst",
     [](RunLoopTest& t) {
       // b is scheduled first but due later: at 1 s only a runs, at 2 s b follows.
       t.schedule(2, "b");
       t.schedule(1, "a");
     },
     {{0.5, ""}, {0.5, "a"}, {1, "ab"}}},
    {"OverdueTimersAllRunInDueOrder",
     [](RunLoopTest& t) {
       // By 10 s all three are overdue; they still run by due time, not by scheduling order.
       t.schedule(3, "c");
       t.schedule(1, "a");
       t.schedule(2, "b");
     },
     {{10, "abc"}}},
    {"BlocksBeforeTimersOfTheSameTurn",
     [](RunLoopTest& t) {
       // The timer is due at once, yet the posted block runs before it in the same turn.
       t.schedule(0, "t");
       t.post("b");
     },
     {{0, "bt"}}},
    // A timer made due by a block runs in that block's turn; blocks posted
    // meanwhile wait for the next one.
    {"WorkAddedWhileRunningRunsInTheSameIdleRunIfReady",
     [](RunLoopTest& t) {
       loop().perform([&t] {
         t.log += "a";
         t.post("b");
         // Log trace: a, then timer t in this turn, then b in the next turn; -later only once the
         // clock reaches 1 s.
         t.schedule(0, "t");
         t.schedule(1, "-later");
       });
     },
     {{0, "atb"}, {1, "atb-later"}}},
    {"MainQueueAsyncAfter",
     [](RunLoopTest& t) { Queue::main().asyncAfter(seconds(0.5), t.append("x")); },
     {{0.49, ""}, {0.01, "x"}, {1, "x"}}},
};

// The empty prefix and the name generator make each test's name its case's name.
INSTANTIATE_TEST_SUITE_P(, RunLoopOrderTest, testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunLoopTest, DestroyingATimerCancelsItAndReleasesItsBlock) {
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  // The block holds the only other reference to captured; destroying the timer must free the block
  // at once, not at its due time.
  auto timer = loop().schedule(at(1), [this, captured] { log += "never"; });
  captured.reset();

  timer.reset();
  EXPECT_TRUE(watch.expired());
  advanceAndRun(2);
  EXPECT_EQ(log, "");
}

TEST_F(RunLoopTest, ATimerCancelledByAnEarlierBlockOfItsTurnDoesNotRun) {
  std::unique_ptr<Timer> victim;
  // Both are due at 1 s and killer was scheduled first, so it runs first and destroys victim
  // before victim's turn in the same run.
  auto killer = loop().schedule(at(1), [&] {
    log += "killer";
    victim.reset();
  });
  victim = loop().schedule(at(1), append("victim"));
  advanceAndRun(1);
  EXPECT_EQ(log, "killer");
}

// Timers destroyed on another thread while the loop runs them: each runs at
// most once, and none after they are all gone (AddressSanitizer watches for
// the rest). A block the loop already took may still run, as on any platform.
TEST_F(RunLoopTest, TimersCanBeCancelledFromAnotherThreadWhileTheLoopRuns) {
  constexpr int kTimers = 200;
  std::vector<int> runs(kTimers);
  for (int i = 0; i < kTimers; ++i) {
    timers.push_back(loop().schedule(at(0.001 * (i + 1)), [&runs, i] { ++runs[i]; }));
  }
  // Cancels from the last timer back to the first, while this thread runs the timers due in the
  // first 100 ms.
  std::thread canceller([&] {
    for (int i = kTimers - 1; i >= 0; --i)
      timers[i].reset();
  });
  for (int i = 0; i < kTimers / 2; ++i)
    advanceAndRun(0.001);
  canceller.join();
  std::vector<int> runsWhenAllWereGone = runs;
  // A whole second past every due time: any timer still registered would run now.
  advanceAndRun(1);

  EXPECT_EQ(runs, runsWhenAllWereGone);
  for (int i = 0; i < kTimers; ++i)
    EXPECT_LE(runs[i], 1) << "timer " << i;
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsBeatAndSkipsRunsMissedInAStall) {
  int runs = 0;
  std::unique_ptr<Timer> timer = loop().scheduleRepeating(seconds(1), [&] { ++runs; });

  struct Step {
    double advance;
    int runs;
  };
  // Trace: runs at 1 s and 2 s on the beat; advancing to 7.5 s gives a single run, the next is due
  // one period later at 8.5 s, so 8.49 s adds nothing and 8.5 s adds the fourth.
  for (auto [advance, expected] : std::vector<Step>{{0.5, 0},
                                                    {0.5, 1},
                                                    {1, 2},
                                                    {5.5, 3},  // stalled: one run, then from now
                                                    {0.99, 3},
                                                    {0.01, 4}}) {
    advanceAndRun(advance);
    EXPECT_EQ(runs, expected) << "at " << (clock->now() - start).count() << " ns";
  }
}

TEST_F(RunLoopTest, RepeatingTimerCanCancelItselfFromItsOwnBlock) {
  int runs = 0;
  auto state = std::make_shared<int>(0);
  std::weak_ptr<int> watch = state;
  std::unique_ptr<Timer> timer;
  // After the second run the block destroys its own timer; the runs at 3 s and 4 s never come, and
  // the block, with its copy of state, is released.
  timer = loop().scheduleRepeating(seconds(1), [&, state] {
    if (++runs == 2)
      timer.reset();
  });
  state.reset();

  for (int i = 0; i < 4; ++i)
    advanceAndRun(1);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopTest, TurnObserversRunAfterEachTurnUntilRemoved) {
  // The observer runs after each turn: a in the first, b in the next, each followed by a bar; once
  // removed, c gets none.
  int first = loop().addTurnObserver([this] { log += "|"; });
  loop().perform([this] {
    log += "a";
    post("b");  // next turn
  });
  loop().runUntilIdle();
  EXPECT_EQ(log, "a|b|");

  loop().removeTurnObserver(first);
  post("c");
  loop().runUntilIdle();
  EXPECT_EQ(log, "a|b|c");
}

// Stands in for the desktop's source: records how the loop sleeps, and
// lets the manual clock reach the deadline as if the time passed.
class RecordingEventSource final : public RunLoop::EventSource {
 public:
  explicit RecordingEventSource(ManualClock& clock) : clock_(clock) {}

  // Records the deadline, or nullopt for a sleep without end, then moves the clock exactly to the
  // deadline so the timer is due when wait returns.
  void wait(const TimePoint* deadline) override {
    deadlines.push_back(deadline ? std::optional(*deadline) : std::nullopt);
    if (deadline)
      clock_.advance(*deadline - clock_.now());
  }
  void wake() override { ++wakes; }

  std::vector<std::optional<TimePoint>> deadlines;
  int wakes = 0;

 private:
  ManualClock& clock_;
};

TEST_F(RunLoopTest, IdleRunSleepsInTheEventSourceUntilTheNextTimer) {
  auto source = std::make_shared<RecordingEventSource>(*clock);
  loop().setEventSource(source);
  auto second = loop().schedule(at(2), [] { loop().stop(); });
  auto first = loop().schedule(at(1), append("first"));
  // Each schedule call wakes the source once, so a sleeping loop can take the new timer into
  // account.
  EXPECT_EQ(source->wakes, 2);

  // The loop sleeps until 1 s, runs first, sleeps until 2 s, and the second timer stops it.
  loop().run();

  EXPECT_EQ(log, "first");
  EXPECT_EQ(source->deadlines, (std::vector<std::optional<TimePoint>>{at(1), at(2)}));
}

// Real clock and real threads from here on.

// A watchdog timer ends a `run()` that nothing else would end.
std::unique_ptr<Timer> watchdog(const char* expected) {
  // Fires after kPatience of real time, fails the test and stops run() so it cannot hang.
  return loop().schedule(Clock::current().now() + testsupport::kPatience, [expected] {
    ADD_FAILURE() << "run() did not end on " << expected;
    loop().stop();
  });
}

std::jthread afterAFewMilliseconds(std::function<void()> work) {
  // A jthread joins when destroyed, so each worker is joined at the end of the scope that made it.
  return std::jthread([work = std::move(work)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    work();
  });
}

TEST(RunLoopThreadTest, SleepingRunWakesForWorkFromOtherThreadsAndEndsOnStop) {
  std::string log;
  {
    auto guard = watchdog("a block from another thread that stops it");
    auto worker = afterAFewMilliseconds([&] {
      EXPECT_FALSE(loop().isCurrentThread());
      Queue::main().async([&] {
        EXPECT_TRUE(loop().isCurrentThread());
        log += "posted";
        loop().stop();
      });
    });
    loop().run();
    EXPECT_EQ(log, "posted");
  }
  {
    auto guard = watchdog("stop() from another thread");
    auto worker = afterAFewMilliseconds([] { loop().stop(); });
    loop().run();
  }
  {
    auto guard = watchdog("a timer scheduled from another thread");
    std::unique_ptr<Timer> timer;
    // The loop sleeps until the watchdog's far deadline; a timer due now must cut that sleep
    // short.
    auto worker = afterAFewMilliseconds(
        [&] { timer = loop().schedule(Clock::current().now(), [] { loop().stop(); }); });
    loop().run();
  }
}

TEST(RunLoopThreadTest, RunUntilSeesAConditionSetOnAnotherThreadAndTimesOut) {
  std::atomic<bool> flag = false;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    flag = true;
  });
  EXPECT_TRUE(loop().runUntil([&] { return flag.load(); }, testsupport::kPatience));
  worker.join();

  // runUntil returns false when the condition never holds, and not before the 0.02 s timeout has
  // really passed.
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop().runUntil([] { return false; }, seconds(0.02)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, seconds(0.02));
}

TEST(RunLoopThreadTest, RunUntilKeepsToRealTimeUnderAManualClock) {
  Clock::install(std::make_shared<ManualClock>());
  // The manual clock never moves, so this timer never falls due; runUntil must still give up after
  // 0.02 s of real time.
  auto timer = loop().schedule(Clock::current().now() + seconds(60), [] {});
  EXPECT_FALSE(loop().runUntil([] { return false; }, seconds(0.02)));
}

}  // namespace
}  // namespace dispatch
