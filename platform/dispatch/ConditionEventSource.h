#pragma once

#include "platform/dispatch/RunLoop.h"

namespace dispatch {

// The run loop's default event source: no outside events, only wakes and
// deadlines. A `wake()` that comes before `wait` makes that wait return at once.
class ConditionEventSource final : public RunLoop::EventSource {
 public:
  void wait(const TimePoint* deadline) override;
  void wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace dispatch
