#pragma once

#include <memory>

#include "platform/dispatch/Queue.h"

namespace dispatch {

// Runs its blocks one at a time, in order, on a thread of its own. The thread
// finishes what was queued once the last reference to the queue is gone, then
// ends. A pending delayed block holds a reference.
class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;

  void async(Block block) override;
  void asyncAfter(Duration delay, Block block) override;

 private:
  struct Work;

  static void drain(std::shared_ptr<Work> work);

  std::shared_ptr<Work> work_;
};

}  // namespace dispatch
