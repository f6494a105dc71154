#pragma once

#include <cstdint>
#include <map>

#include "platform/dispatch/RunLoop.h"

namespace dispatch {

// One thread, shared by the global and serial queues, that holds delayed
// blocks until `Clock::current()` reaches their time and then runs them
// there. The blocks only hand work to a queue, so they must be short.
class DelayThread {
 public:
  // Started on first use and never stopped.
  static DelayThread& shared();

  void add(TimePoint due, Block block);

 private:
  struct Key {
    TimePoint due;
    std::uint64_t order;
    auto operator<=>(const Key&) const = default;
  };

  DelayThread();
  void run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<Key, Block> pending_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace dispatch
