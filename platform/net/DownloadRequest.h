#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/net/DownloadResponse.h"
#include "platform/net/Progress.h"

namespace net {

class URLSession;

// One file download of the `DownloadClient`, set up by chained calls and
// started by `response(...)`. The file is stored in Documents under the
// answer's suggested name, or a free variant of it, shortened to fit a file
// name (its extension kept); nothing is overwritten.
// The queues handed in must outlive the download.
class DownloadRequest : public std::enable_shared_from_this<DownloadRequest> {
 public:
  DownloadRequest(std::string address, URLSession& session);

  // Progress on `queue` whenever the fraction grows, at most about 30 times a
  // second, and once at the end (1.0 when the size is known). Reports reach
  // the handler one at a time and in order, also on a concurrent queue: a
  // report that comes while one is under way replaces the one waiting.
  DownloadRequest& downloadProgress(dispatch::Queue& queue,
                                    std::function<void(const Progress&)> handler);
  // Status codes outside 200...299 set the response's error; the file is kept.
  DownloadRequest& validate();
  // Starts the transfer; `handler` runs exactly once on `queue`, after the
  // file is stored.
  DownloadRequest& response(dispatch::Queue& queue,
                            std::function<void(const DownloadResponse&)> handler);

 private:
  void start();
  void reportProgress(std::int64_t received, std::int64_t expected);
  void finish(std::optional<std::filesystem::path> temporaryFile,
              std::optional<HTTPURLResponse> response, std::optional<foundation::Error> error);
  void reportFinalProgress(std::int64_t received, std::int64_t expected);
  void queueProgress(Progress progress);
  void runQueuedProgress();
  void deliver(DownloadResponse outcome);

  std::string address_;
  URLSession& session_;
  dispatch::Queue* progressQueue_ = nullptr;
  std::function<void(const Progress&)> progressHandler_;
  bool validates_ = false;
  dispatch::Queue* responseQueue_ = nullptr;
  std::function<void(const DownloadResponse&)> responseHandler_;
  bool started_ = false;

  std::mutex progressMutex_;
  std::optional<Progress> waitingProgress_;
  bool progressUnderWay_ = false;

  // Touched only on the session's callback queue.
  Progress lastReported_;
  std::optional<std::chrono::steady_clock::time_point> lastReportTime_;
};

}  // namespace net
