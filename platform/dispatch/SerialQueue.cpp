#include "platform/dispatch/SerialQueue.h"

#include <deque>
#include <thread>

#include "platform/dispatch/DelayThread.h"
#include "platform/dispatch/QueueScope.h"

namespace dispatch {

// Shared by the queue and its thread, so the thread can outlive the queue
// while it finishes the queued blocks.
struct SerialQueue::Work {
  explicit Work(std::string label) : label(std::move(label)) {}

  const std::string label;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Block> blocks;
  bool closed = false;
};

SerialQueue::SerialQueue(std::string label)
    : Queue(label), work_(std::make_shared<Work>(std::move(label))) {
  // Detached: the last reference may well be dropped by one of its own blocks.
  std::thread(drain, work_).detach();
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard guard(work_->mutex);
    work_->closed = true;
  }
  work_->cv.notify_one();
}

void SerialQueue::async(Block block) {
  {
    std::lock_guard guard(work_->mutex);
    work_->blocks.push_back(std::move(block));
  }
  work_->cv.notify_one();
}

void SerialQueue::asyncAfter(Duration delay, Block block) {
  DelayThread::shared().add(Clock::current().now() + delay,
                            [queue = shared_from_this(), block = std::move(block)]() mutable {
                              queue->async(std::move(block));
                            });
}

void SerialQueue::drain(std::shared_ptr<Work> work) {
  QueueScope scope(work->label);
  std::unique_lock lock(work->mutex);
  while (true) {
    work->cv.wait(lock, [&] { return work->closed || !work->blocks.empty(); });
    if (work->blocks.empty())
      return;
    Block block = std::move(work->blocks.front());
    work->blocks.pop_front();
    lock.unlock();
    block();
    block = nullptr;
    lock.lock();
  }
}

}  // namespace dispatch
