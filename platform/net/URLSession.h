#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionTask.h"

namespace net {

class TransferEngine;

// HTTP(S) requests on libcurl, run on a thread of the session's own. Every
// completion and progress report runs on `callbackQueue()`, never on the main
// thread. Transport failures arrive as errors of the "NSURLErrorDomain".
// Redirects are followed, at most 20 (then -1007); the request's own header
// fields go only to its own origin (scheme, host and port), and a redirect
// from https to http fails (-1022) before anything is sent.
class URLSession {
 public:
  // Data answers larger than this end with the -1103 error.
  static constexpr std::int64_t maximumDataLength = 64 * 1024 * 1024;

  static URLSession& shared();
  URLSession();
  ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  using DataCompletion = std::function<void(std::optional<foundation::Bytes> data,
                                            std::optional<HTTPURLResponse> response,
                                            std::optional<foundation::Error> error)>;
  std::shared_ptr<URLSessionTask> dataTask(URLRequest request, DataCompletion completion);

  // Streams the body to a temporary file in the container's Library/Caches;
  // `progress(received, expected)` is called on the callback queue as data
  // arrives (expected is -1 when unknown). The file is removed once
  // `completion` returns: move it away inside the completion to keep it.
  using DownloadProgress = std::function<void(std::int64_t received, std::int64_t expected)>;
  using DownloadCompletion = std::function<void(std::optional<std::filesystem::path> temporaryFile,
                                                std::optional<HTTPURLResponse> response,
                                                std::optional<foundation::Error> error)>;
  std::shared_ptr<URLSessionTask> downloadTask(URLRequest request, DownloadProgress progress,
                                               DownloadCompletion completion);

  // The one serial queue completions run on (label "net.URLSession.callbacks").
  dispatch::Queue& callbackQueue() { return *callbackQueue_; }

 private:
  std::shared_ptr<dispatch::Queue> callbackQueue_;
  std::shared_ptr<TransferEngine> engine_;
};

}  // namespace net
