/*
 * Builds the process-wide queues on first use: one main queue over the main run loop and five
 * global queues indexed by quality of service. Each `makeSerial` call makes a new serial queue.
 * The current label comes from the calling thread's queue scope.
 */
#include "platform/dispatch/Queue.h"

#include <array>

#include "platform/dispatch/GlobalQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/QueueScope.h"
#include "platform/dispatch/SerialQueue.h"

namespace dispatch {

namespace {

const char* globalLabel(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::userInteractive:
      return "global.userInteractive";
    case QualityOfService::userInitiated:
      return "global.userInitiated";
    case QualityOfService::standard:
      return "global.standard";
    case QualityOfService::utility:
      return "global.utility";
    case QualityOfService::background:
      return "global.background";
  }
  // Reached only for a value outside the enum's listed ones, which then gets the standard label.
  return "global.standard";
}

}  // namespace

Queue& Queue::main() {
  // Leaked, like the run loop it posts to.
  static MainQueue* queue = new MainQueue();
  return *queue;
}

Queue& Queue::global(QualityOfService qos) {
  // Leaked with their detached workers, which may run during static destruction.
  static auto* queues =
      new std::array<GlobalQueue, 5>{GlobalQueue(globalLabel(QualityOfService::userInteractive)),
                                     GlobalQueue(globalLabel(QualityOfService::userInitiated)),
                                     GlobalQueue(globalLabel(QualityOfService::standard)),
                                     GlobalQueue(globalLabel(QualityOfService::utility)),
                                     GlobalQueue(globalLabel(QualityOfService::background))};
  // The array follows the enum's order, so the underlying value is the index: `utility` is 3.
  return (*queues)[static_cast<std::size_t>(qos)];
}

std::shared_ptr<Queue> Queue::makeSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

std::string Queue::currentLabel() {
  const std::string* label = QueueScope::current();
  // Empty on threads that run no queue's blocks.
  return label ? *label : std::string();
}

}  // namespace dispatch
