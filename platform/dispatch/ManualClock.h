#pragma once

#include <vector>

#include "platform/dispatch/Clock.h"

namespace dispatch {

// A clock that moves only when told to. Threads blocked in `waitUntil` wake
// once `advance` reaches their deadline, so timers and delayed blocks fire
// exactly on the step that makes them due.
class ManualClock final : public Clock {
 public:
  // Starts a day past the epoch, so stamps left at the epoch read as long ago.
  static constexpr TimePoint kStart = TimePoint(std::chrono::hours(24));

  explicit ManualClock(TimePoint start = kStart);

  TimePoint now() const override;
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override;

  // Moves the clock forward by `step` (not negative) and wakes the waiters now due.
  void advance(Duration step);

 private:
  struct Waiter;

  void removeWaiter(Waiter& waiter);

  mutable std::mutex mutex_;
  // Signalled when an `advance` is done notifying, so a waiter may leave.
  std::condition_variable notified_;
  TimePoint now_;
  std::vector<Waiter*> waiters_;
};

}  // namespace dispatch
