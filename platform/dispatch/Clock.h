#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace dispatch {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// Seconds as a `Duration` ("0.5s" without chrono literals at call sites).
constexpr Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// The time that timers, delays, animations and time-outs are measured on.
// Tests install a `ManualClock` and advance it instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // Blocks on `cv` (whose mutex `lock` holds) until it is notified or this
  // clock reaches `deadline`. Spurious returns are allowed: callers re-check.
  virtual void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint deadline) = 0;

  // The process's clock: a `SystemClock` unless a test installed another.
  static Clock& current();
  // Installs `clock` for the whole process; call before any queue is used.
  static void install(std::shared_ptr<Clock> clock);
};

}  // namespace dispatch
