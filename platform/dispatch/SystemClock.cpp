/*
 * Reads the steady clock truncated to `Duration`, and waits until notified, spuriously woken, or
 * the deadline passes.
 */
#include "platform/dispatch/SystemClock.h"

namespace dispatch {

TimePoint SystemClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline) {
  cv.wait_until(lock, deadline);
}

}  // namespace dispatch
