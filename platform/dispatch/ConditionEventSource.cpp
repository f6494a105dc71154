/*
 * Sleeps on a condition variable until `wake()` sets the flag or `Clock::current()` reaches the
 * deadline; the flag is cleared on return, so one wake serves one wait.
 */
#include "platform/dispatch/ConditionEventSource.h"

namespace dispatch {

void ConditionEventSource::wait(const TimePoint* deadline) {
  std::unique_lock lock(mutex_);
  while (!woken_) {
    if (!deadline) {
      cv_.wait(lock);
      continue;
    }
    Clock& clock = Clock::current();
    if (clock.now() >= *deadline)
      break;
    clock.waitUntil(lock, cv_, *deadline);
  }
  woken_ = false;
}

void ConditionEventSource::wake() {
  {
    std::lock_guard guard(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

}  // namespace dispatch
