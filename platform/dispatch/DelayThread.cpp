#include "platform/dispatch/DelayThread.h"

#include <thread>

namespace dispatch {

DelayThread& DelayThread::shared() {
  // Leaked with its thread: it may hold blocks for queues until the process ends.
  static DelayThread* thread = new DelayThread();
  return *thread;
}

DelayThread::DelayThread() {
  std::thread([this] { run(); }).detach();
}

void DelayThread::add(TimePoint due, Block block) {
  {
    std::lock_guard guard(mutex_);
    pending_.emplace(Key{due, nextOrder_++}, std::move(block));
  }
  cv_.notify_all();
}

void DelayThread::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (pending_.empty()) {
      cv_.wait(lock);
      continue;
    }
    Clock& clock = Clock::current();
    TimePoint due = pending_.begin()->first.due;
    if (clock.now() < due) {
      clock.waitUntil(lock, cv_, due);
      continue;
    }
    Block block = std::move(pending_.extract(pending_.begin()).mapped());
    lock.unlock();
    block();
    block = nullptr;  // its captures go outside the lock too
    lock.lock();
  }
}

}  // namespace dispatch
