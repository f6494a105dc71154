#include "platform/dispatch/RunLoop.h"

#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dispatch/ConditionEventSource.h"
#include "platform/dispatch/QueueScope.h"
#include "platform/dispatch/RealTimeTicker.h"

namespace dispatch {

namespace {

// Timers run by due time, then in the order they were scheduled.
struct TimerKey {
  TimePoint due;
  std::uint64_t order;
  auto operator<=>(const TimerKey&) const = default;
};

struct TimerEntry {
  TimerKey key;
  Duration interval;  // zero for a one-shot timer
  // Shared so a run in progress keeps the block alive while the timer is
  // cancelled from inside it. Null once cancelled or fired.
  std::shared_ptr<Block> block;
  bool scheduled = false;
};

enum class StopHandling { honour, ignore };

}  // namespace

class RunLoop::Impl {
 public:
  class ScheduledTimer;

  Impl() : source_(std::make_shared<ConditionEventSource>()) {}

  void perform(Block block) {
    {
      std::lock_guard guard(mutex_);
      blocks_.push_back(std::move(block));
    }
    wake();
  }

  std::shared_ptr<TimerEntry> addTimer(TimePoint due, Duration interval, Block block) {
    auto entry = std::make_shared<TimerEntry>();
    entry->interval = interval;
    entry->block = std::make_shared<Block>(std::move(block));
    {
      std::lock_guard guard(mutex_);
      insertTimer(entry, due);
    }
    wake();
    return entry;
  }

  void cancel(const std::shared_ptr<TimerEntry>& entry) {
    std::shared_ptr<Block> released;
    {
      std::lock_guard guard(mutex_);
      if (entry->scheduled) {
        timers_.erase(entry->key);
        entry->scheduled = false;
      }
      released = std::move(entry->block);
    }
    // `released` goes here, outside the lock: the block's captures may post.
  }

  int addTurnObserver(Block observer) {
    std::lock_guard guard(mutex_);
    int id = nextObserverId_++;
    observers_.emplace(id, std::make_shared<Block>(std::move(observer)));
    return id;
  }

  void removeTurnObserver(int id) {
    std::shared_ptr<Block> released;
    std::lock_guard guard(mutex_);
    auto it = observers_.find(id);
    if (it == observers_.end())
      return;
    released = std::move(it->second);
    observers_.erase(it);
  }

  void setEventSource(std::shared_ptr<EventSource> source) {
    std::shared_ptr<EventSource> old;
    {
      std::lock_guard guard(mutex_);
      old = std::exchange(source_, std::move(source));
    }
    // A loop asleep in the old source moves over to the new one.
    old->wake();
  }

  void discardPending() {
    std::deque<Block> blocks;
    std::vector<std::shared_ptr<Block>> timerBlocks;
    {
      std::lock_guard guard(mutex_);
      blocks.swap(blocks_);
      for (auto& [key, entry] : timers_) {
        entry->scheduled = false;
        timerBlocks.push_back(std::move(entry->block));
      }
      timers_.clear();
      stopRequested_ = false;
    }
    // Released here, outside the lock: the blocks' captures may post.
  }

  void stop() {
    {
      std::lock_guard guard(mutex_);
      stopRequested_ = true;
    }
    wake();
  }

  bool takeStopRequest() {
    std::lock_guard guard(mutex_);
    return std::exchange(stopRequested_, false);
  }

  void wake() { eventSource()->wake(); }

  // Ready blocks, then due timers, then the turn observers.
  std::size_t runTurn() {
    std::size_t ran = runReadyBlocks();
    ran += runDueTimers();
    notifyTurnObservers();
    return ran;
  }

  // Whether a block is queued or a timer is due.
  bool hasReadyWork() {
    TimePoint now = Clock::current().now();
    std::lock_guard guard(mutex_);
    return !blocks_.empty() || (!timers_.empty() && timers_.begin()->first.due <= now);
  }

  // Sleeps in the event source until the next timer is due or something wakes it.
  void waitForWork(StopHandling stopHandling) {
    std::optional<TimePoint> deadline;
    std::shared_ptr<EventSource> source;
    {
      std::lock_guard guard(mutex_);
      if (!blocks_.empty())
        return;
      if (stopHandling == StopHandling::honour && stopRequested_)
        return;
      if (!timers_.empty())
        deadline = timers_.begin()->first.due;
      source = source_;
    }
    if (deadline && *deadline <= Clock::current().now())
      return;
    source->wait(deadline ? &*deadline : nullptr);
  }

 private:
  std::shared_ptr<EventSource> eventSource() {
    std::lock_guard guard(mutex_);
    return source_;
  }

  void insertTimer(const std::shared_ptr<TimerEntry>& entry, TimePoint due) {
    timers_.emplace(scheduledKey(*entry, due), entry);
  }

  // Marks `entry` scheduled at `due`, behind the timers already due then.
  TimerKey scheduledKey(TimerEntry& entry, TimePoint due) {
    entry.key = TimerKey{due, nextTimerOrder_++};
    entry.scheduled = true;
    return entry.key;
  }

  std::size_t runReadyBlocks() {
    std::unique_lock guard(mutex_);
    // Most turns of an animating window run no block, and even an empty
    // deque allocates: it is made only when there is work to take.
    if (blocks_.empty())
      return 0;
    std::deque<Block> ready;
    ready.swap(blocks_);
    guard.unlock();
    // Blocks posted from here on wait for the next turn.
    std::size_t ran = 0;
    for (Block& block : ready) {
      Block running = std::move(block);
      running();
      ++ran;
    }
    return ran;
  }

  std::size_t runDueTimers() {
    TimePoint now = Clock::current().now();
    // Kept for its memory: an animation has a timer due on every frame. A
    // timer's block may turn the loop again, so a nested turn takes its own.
    std::vector<std::pair<TimerKey, std::shared_ptr<TimerEntry>>> due = std::move(dueTimers_);
    {
      std::lock_guard guard(mutex_);
      for (auto it = timers_.begin(); it != timers_.end() && it->first.due <= now; ++it) {
        due.emplace_back(it->first, it->second);
      }
    }
    // Timers scheduled by these ones wait for the next turn.
    std::size_t ran = 0;
    for (auto& [key, entry] : due) {
      std::shared_ptr<Block> block = takeDueTimer(key, *entry, now);
      if (!block)
        continue;
      (*block)();
      ++ran;
    }
    due.clear();
    dueTimers_ = std::move(due);
    return ran;
  }

  // Unschedules a due timer (or moves a repeating one to its next time) and
  // returns its block; null when an earlier block of this turn cancelled it.
  std::shared_ptr<Block> takeDueTimer(const TimerKey& key, TimerEntry& entry, TimePoint now) {
    std::lock_guard guard(mutex_);
    if (!entry.scheduled || entry.key != key)
      return nullptr;
    auto node = timers_.extract(key);
    entry.scheduled = false;
    if (entry.interval == Duration::zero())
      return std::move(entry.block);
    // After a stall the missed runs collapse into this one; the next is an
    // interval from now rather than a burst catching up.
    TimePoint next = key.due + entry.interval;
    if (next <= now)
      next = now + entry.interval;
    // The node goes back in under its new time, with no allocation.
    node.key() = scheduledKey(entry, next);
    timers_.insert(std::move(node));
    return entry.block;
  }

  void notifyTurnObservers() {
    std::vector<std::pair<int, std::shared_ptr<Block>>> observers;
    {
      std::lock_guard guard(mutex_);
      observers.assign(observers_.begin(), observers_.end());
    }
    for (auto& [id, observer] : observers) {
      if (!isObserving(id))
        continue;  // removed by an earlier observer
      (*observer)();
    }
  }

  bool isObserving(int id) {
    std::lock_guard guard(mutex_);
    return observers_.contains(id);
  }

  std::mutex mutex_;
  std::deque<Block> blocks_;
  std::map<TimerKey, std::shared_ptr<TimerEntry>> timers_;
  std::vector<std::pair<TimerKey, std::shared_ptr<TimerEntry>>> dueTimers_;
  std::uint64_t nextTimerOrder_ = 0;
  std::map<int, std::shared_ptr<Block>> observers_;
  int nextObserverId_ = 1;
  std::shared_ptr<EventSource> source_;
  bool stopRequested_ = false;
};

class RunLoop::Impl::ScheduledTimer final : public Timer {
 public:
  ScheduledTimer(RunLoop::Impl& loop, std::shared_ptr<TimerEntry> entry)
      : loop_(loop), entry_(std::move(entry)) {}
  ~ScheduledTimer() override { loop_.cancel(entry_); }

 private:
  RunLoop::Impl& loop_;
  std::shared_ptr<TimerEntry> entry_;
};

namespace {

bool onProcessMainThread() {
  return gettid() == getpid();
}

}  // namespace

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  // Leaked: other threads may post to it while statics are destroyed.
  static RunLoop* loop = new RunLoop();
  return *loop;
}

bool RunLoop::isCurrentThread() const {
  return onProcessMainThread();
}

void RunLoop::perform(Block block) {
  impl_->perform(std::move(block));
}

std::unique_ptr<Timer> RunLoop::schedule(TimePoint due, Block block) {
  return std::make_unique<Impl::ScheduledTimer>(
      *impl_, impl_->addTimer(due, Duration::zero(), std::move(block)));
}

std::unique_ptr<Timer> RunLoop::scheduleRepeating(Duration interval, Block block) {
  assert(interval > Duration::zero() && "RunLoop::scheduleRepeating needs a positive interval");
  TimePoint first = Clock::current().now() + interval;
  return std::make_unique<Impl::ScheduledTimer>(*impl_,
                                                impl_->addTimer(first, interval, std::move(block)));
}

void RunLoop::scheduleUncancellable(TimePoint due, Block block) {
  impl_->addTimer(due, Duration::zero(), std::move(block));
}

int RunLoop::addTurnObserver(Block observer) {
  return impl_->addTurnObserver(std::move(observer));
}

void RunLoop::removeTurnObserver(int id) {
  impl_->removeTurnObserver(id);
}

void RunLoop::discardPending() {
  impl_->discardPending();
}

void RunLoop::setEventSource(std::shared_ptr<EventSource> source) {
  assert(source && "RunLoop::setEventSource needs a source");
  impl_->setEventSource(std::move(source));
}

void RunLoop::run() {
  assert(isCurrentThread() && "RunLoop::run belongs on the main thread");
  QueueScope scope(QueueScope::mainLabel());
  while (true) {
    impl_->runTurn();
    if (impl_->takeStopRequest())
      return;
    impl_->waitForWork(StopHandling::honour);
  }
}

void RunLoop::stop() {
  impl_->stop();
}

std::size_t RunLoop::runUntilIdle() {
  assert(isCurrentThread() && "RunLoop::runUntilIdle belongs on the main thread");
  QueueScope scope(QueueScope::mainLabel());
  std::size_t total = 0;
  do {
    total += impl_->runTurn();
  } while (impl_->hasReadyWork());
  return total;
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  assert(isCurrentThread() && "RunLoop::runUntil belongs on the main thread");
  QueueScope scope(QueueScope::mainLabel());
  auto giveUp = std::chrono::steady_clock::now() + timeout;
  // Wakes the loop now and then, so `done()` set by another thread without
  // posting, and the time-out, are seen even on a manual clock.
  RealTimeTicker ticker([this] { impl_->wake(); });
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp)
      return false;
    impl_->runTurn();
    if (done())
      return true;
    impl_->waitForWork(StopHandling::ignore);
  }
  return true;
}

}  // namespace dispatch
