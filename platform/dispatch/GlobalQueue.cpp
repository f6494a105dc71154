/*
 * Pushes blocks onto a mutex-guarded deque that detached worker threads, started by the first
 * `async`, drain in arrival order; delayed blocks wait in the shared delay thread, which calls
 * `async` when due.
 */
#include "platform/dispatch/GlobalQueue.h"

#include <algorithm>

#include "platform/dispatch/DelayThread.h"
#include "platform/dispatch/QueueScope.h"

namespace dispatch {

namespace {

unsigned workerCount() {
  // Two to four workers: 4 with eight hardware threads, 2 when the count is unknown and reported
  // as 0.
  return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

}  // namespace

GlobalQueue::GlobalQueue(std::string label) : Queue(std::move(label)) {}

void GlobalQueue::async(Block block) {
  {
    std::lock_guard guard(mutex_);
    blocks_.push_back(std::move(block));
    if (!started_)
      startWorkers();
  }
  cv_.notify_one();
}

void GlobalQueue::asyncAfter(Duration delay, Block block) {
  // The wrapper keeps `this`, and global queues are never destroyed.
  DelayThread::shared().add(
      Clock::current().now() + delay,
      [this, block = std::move(block)]() mutable { async(std::move(block)); });
}

void GlobalQueue::startWorkers() {
  started_ = true;
  // Global queues live as long as the process (never destroyed), so their
  // workers are detached rather than joined.
  for (unsigned i = 0; i < workerCount(); ++i)
    std::thread([this] { work(); }).detach();
}

void GlobalQueue::work() {
  QueueScope scope(label());
  std::unique_lock lock(mutex_);
  while (true) {
    cv_.wait(lock, [this] { return !blocks_.empty(); });
    Block block = std::move(blocks_.front());
    blocks_.pop_front();
    lock.unlock();
    block();
    block = nullptr;
    lock.lock();
  }
}

}  // namespace dispatch
