/*
 * Each task wraps its request in a Transfer with a body kind, the session's callback queue and a
 * finish adapter. The adapter splits a TransferOutcome into the completion's three optionals. The
 * task holds a weak share of the one engine, and nothing runs until it is resumed.
 */
#include "platform/net/URLSession.h"

#include <system_error>

#include "platform/net/Transfer.h"
#include "platform/net/TransferEngine.h"

namespace net {

URLSession& URLSession::shared() {
  static URLSession session;
  return session;
}

// Only the session owns the engine; tasks get a weak_ptr, so after the session is destroyed their
// resume and cancel do nothing.
URLSession::URLSession()
    : callbackQueue_(dispatch::Queue::makeSerial("net.URLSession.callbacks")),
      engine_(std::make_shared<TransferEngine>()) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSessionTask> URLSession::dataTask(URLRequest request,
                                                     DataCompletion completion) {
  // On error, data and response are passed as empty.
  auto finish = [completion = std::move(completion)](TransferOutcome outcome) {
    if (outcome.error) {
      completion(std::nullopt, std::nullopt, std::move(outcome.error));
    } else {
      completion(std::move(outcome.data), std::move(outcome.response), std::nullopt);
    }
  };
  auto transfer = std::make_shared<Transfer>(std::move(request), Transfer::Body::memory,
                                             callbackQueue_, nullptr, std::move(finish));
  return std::make_shared<URLSessionTask>(std::move(transfer), engine_);
}

std::shared_ptr<URLSessionTask> URLSession::downloadTask(URLRequest request,
                                                         DownloadProgress progress,
                                                         DownloadCompletion completion) {
  auto finish = [completion = std::move(completion)](TransferOutcome outcome) {
    if (outcome.error) {
      completion(std::nullopt, std::nullopt, std::move(outcome.error));
      return;
    }
    // The path is copied into the call, so it is still here to remove afterwards. The error_code
    // overload of remove does not throw when the completion has already moved the file away.
    completion(outcome.file, std::move(outcome.response), std::nullopt);
    // Whatever the completion did not move away is the session's to clear.
    std::error_code ignored;
    if (outcome.file)
      std::filesystem::remove(*outcome.file, ignored);
  };
  auto transfer =
      std::make_shared<Transfer>(std::move(request), Transfer::Body::file, callbackQueue_,
                                 std::move(progress), std::move(finish));
  return std::make_shared<URLSessionTask>(std::move(transfer), engine_);
}

}  // namespace net
