/*
 * A jthread sleeps two milliseconds at a time on a condition that is never notified, and calls
 * `tick` after each sleep until its stop token is requested.
 */
#include "platform/dispatch/RealTimeTicker.h"

#include <chrono>

namespace dispatch {

namespace {
constexpr auto kPeriod = std::chrono::milliseconds(2);
}  // namespace

RealTimeTicker::RealTimeTicker(std::function<void()> tick)
    : tick_(std::move(tick)), thread_([this](std::stop_token stop) { run(stop); }) {}

void RealTimeTicker::run(std::stop_token stop) {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      // Returns early only when stopped.
      cv_.wait_for(lock, stop, kPeriod, [] { return false; });
    }
    if (stop.stop_requested())
      return;
    tick_();
  }
}

}  // namespace dispatch
