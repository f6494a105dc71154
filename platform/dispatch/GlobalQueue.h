#pragma once

#include <deque>
#include <thread>
#include <vector>

#include "platform/dispatch/Queue.h"

namespace dispatch {

// A concurrent queue: a few worker threads, started with the first block,
// take blocks in the order they came.
class GlobalQueue final : public Queue {
 public:
  explicit GlobalQueue(std::string label);

  void async(Block block) override;
  void asyncAfter(Duration delay, Block block) override;

 private:
  void startWorkers();
  void work();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Block> blocks_;
  bool started_ = false;
};

}  // namespace dispatch
