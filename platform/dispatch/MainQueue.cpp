/*
 * Forwards blocks to the main run loop, delayed ones as uncancellable timers due on the current
 * clock.
 */
#include "platform/dispatch/MainQueue.h"

namespace dispatch {

MainQueue::MainQueue() : Queue("main") {}

void MainQueue::async(Block block) {
  RunLoop::main().perform(std::move(block));
}

void MainQueue::asyncAfter(Duration delay, Block block) {
  RunLoop::main().scheduleUncancellable(Clock::current().now() + delay, std::move(block));
}

}  // namespace dispatch
