/*
 * resume and cancel hand the held Transfer to the engine only while the engine still exists, and
 * do nothing otherwise.
 */
#include "platform/net/URLSessionTask.h"

#include "platform/net/TransferEngine.h"

namespace net {

URLSessionTask::URLSessionTask(std::shared_ptr<Transfer> transfer,
                               std::weak_ptr<TransferEngine> engine)
    : transfer_(std::move(transfer)), engine_(std::move(engine)) {}

URLSessionTask::~URLSessionTask() = default;

void URLSessionTask::resume() {
  if (auto engine = engine_.lock())
    engine->resume(transfer_);
}

void URLSessionTask::cancel() {
  if (auto engine = engine_.lock())
    engine->cancel(transfer_);
}

}  // namespace net
