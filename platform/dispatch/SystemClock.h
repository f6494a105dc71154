#pragma once

#include "platform/dispatch/Clock.h"

namespace dispatch {

// Real time: `std::chrono::steady_clock`, which never jumps with the wall clock.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override;
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override;
};

}  // namespace dispatch
