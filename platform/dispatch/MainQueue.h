#pragma once

#include "platform/dispatch/Queue.h"

namespace dispatch {

// The main run loop seen as a queue; delays are run loop timers, so a
// manual clock drives them.
class MainQueue final : public Queue {
 public:
  MainQueue();

  void async(Block block) override;
  void asyncAfter(Duration delay, Block block) override;
};

}  // namespace dispatch
