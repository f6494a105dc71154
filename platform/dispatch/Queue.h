#pragma once

#include <memory>
#include <string>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"

namespace dispatch {

enum class QualityOfService { userInteractive, userInitiated, standard, utility, background };

// A queue of blocks: the main queue (the main run loop), a global concurrent
// queue per quality of service (a small thread pool each), or a serial queue
// (one block at a time, in order, on a thread of its own).
class Queue {
 public:
  virtual ~Queue() = default;

  static Queue& main();
  static Queue& global(QualityOfService qos = QualityOfService::standard);
  static std::shared_ptr<Queue> makeSerial(std::string label);

  virtual void async(Block block) = 0;
  // Runs `block` on this queue once `delay` passed on `Clock::current()`.
  virtual void asyncAfter(Duration delay, Block block) = 0;

  // "main", "global.utility" (and so on), or a serial queue's label.
  const std::string& label() const { return label_; }
  // The label of the queue running the calling code; empty outside any queue.
  static std::string currentLabel();

 protected:
  explicit Queue(std::string label) : label_(std::move(label)) {}

 private:
  std::string label_;
};

}  // namespace dispatch
