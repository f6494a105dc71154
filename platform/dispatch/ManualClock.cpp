#include "platform/dispatch/ManualClock.h"

#include <algorithm>
#include <cassert>

namespace dispatch {

// A thread blocked in `waitUntil`. `notifying` counts the `advance` calls that
// still hold its address, which it must outlive.
struct ManualClock::Waiter {
  std::mutex* mutex;
  std::condition_variable* cv;
  TimePoint deadline;
  int notifying = 0;
};

ManualClock::ManualClock(TimePoint start) : now_(start) {}

TimePoint ManualClock::now() const {
  std::lock_guard guard(mutex_);
  return now_;
}

void ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline) {
  assert(lock.owns_lock() && "ManualClock::waitUntil needs the lock of the condition held");
  Waiter waiter{lock.mutex(), &cv, deadline};
  {
    std::lock_guard guard(mutex_);
    if (now_ >= deadline)
      return;
    waiters_.push_back(&waiter);
  }
  // The caller's lock is held from the check above until `wait` releases it,
  // and `advance` takes that lock before notifying: no wake-up is lost.
  cv.wait(lock);
  lock.unlock();
  removeWaiter(waiter);
  lock.lock();
}

void ManualClock::removeWaiter(Waiter& waiter) {
  std::unique_lock guard(mutex_);
  notified_.wait(guard, [&] { return waiter.notifying == 0; });
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
}

void ManualClock::advance(Duration step) {
  assert(step >= Duration::zero() && "ManualClock::advance cannot go back in time");
  std::vector<Waiter*> due;
  {
    std::lock_guard guard(mutex_);
    now_ += step;
    for (Waiter* waiter : waiters_) {
      if (waiter->deadline > now_)
        continue;
      ++waiter->notifying;
      due.push_back(waiter);
    }
  }
  for (Waiter* waiter : due) {
    std::lock_guard waiterGuard(*waiter->mutex);
    waiter->cv->notify_all();
  }
  {
    std::lock_guard guard(mutex_);
    for (Waiter* waiter : due)
      --waiter->notifying;
  }
  notified_.notify_all();
}

}  // namespace dispatch
