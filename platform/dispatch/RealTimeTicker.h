#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace dispatch {

// Calls `tick` on a thread of its own every couple of milliseconds of real
// time until destroyed; destruction waits for a tick in progress.
class RealTimeTicker {
 public:
  explicit RealTimeTicker(std::function<void()> tick);

 private:
  void run(std::stop_token stop);

  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable_any cv_;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

}  // namespace dispatch
