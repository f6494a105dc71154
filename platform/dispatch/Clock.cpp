#include "platform/dispatch/Clock.h"

#include <atomic>
#include <cassert>
#include <vector>

#include "platform/dispatch/SystemClock.h"

namespace dispatch {

namespace {

// Every clock ever installed stays alive to the end of the process, so the
// references `Clock::current()` handed out never dangle. Leaked on purpose:
// worker threads may read the clock during static destruction.
struct InstalledClocks {
  InstalledClocks() { install(std::make_shared<SystemClock>()); }

  void install(std::shared_ptr<Clock> clock) {
    std::lock_guard guard(mutex);
    current.store(clock.get(), std::memory_order_release);
    kept.push_back(std::move(clock));
  }

  std::mutex mutex;
  std::vector<std::shared_ptr<Clock>> kept;
  std::atomic<Clock*> current{nullptr};
};

InstalledClocks& installedClocks() {
  static InstalledClocks* clocks = new InstalledClocks();
  return *clocks;
}

}  // namespace

Clock& Clock::current() {
  return *installedClocks().current.load(std::memory_order_acquire);
}

void Clock::install(std::shared_ptr<Clock> clock) {
  assert(clock && "Clock::install needs a clock");
  installedClocks().install(std::move(clock));
}

}  // namespace dispatch
