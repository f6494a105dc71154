/*
 * Downloads one URL into a temporary file through the session, moves it into Documents and posts
 * the result to the caller's queue. downloadProgress and validate only record settings and must
 * come before response, which starts the work. start needs the request to be owned by a
 * std::shared_ptr, because the session's callbacks keep it alive through shared_from_this. Session
 * progress passes through reportProgress, which thins it, and then queueProgress, which coalesces
 * it. finish stores the file and applies validation and the final progress, then deliver posts the
 * outcome.
 */
#include "platform/net/DownloadRequest.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace net {
namespace {

namespace fs = std::filesystem;

// About 30 reports a second keep a bar moving without flooding its queue.
constexpr auto kProgressInterval = std::chrono::milliseconds(33);
// Names taken by other downloads between the check and the move, at most.
constexpr int kMoveAttempts = 16;

// The answer's name as one path component of Documents, never a way out of it.
std::string storableFileName(const std::optional<std::string>& suggested) {
  // Only the text after the last slash stays: "a/../c.zip" becomes "c.zip", and "dir/" becomes
  // empty and falls back to "download".
  std::string name = suggested.value_or("");
  if (auto slash = name.rfind('/'); slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..")
    return "download";
  return name;
}

foundation::Error clientError(DownloadResponse::ErrorCode code, std::string description) {
  foundation::Error error;
  error.domain = DownloadResponse::errorDomain;
  error.code = code;
  error.localizedDescription = std::move(description);
  return error;
}

// Moves `file` to a free name in `directory`; an existing file is never replaced.
std::optional<fs::path> moveToFreeName(const fs::path& file, const fs::path& directory,
                                       const std::string& name) {
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    fs::path destination = foundation::FileManager::freeFileName(directory, name);
    // RENAME_NOREPLACE makes the check and the move one step. EEXIST means another file took the
    // name after freeFileName chose it, so the loop asks for a new name.
    if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
      return destination;
    if (errno == EEXIST)
      continue;
    // Another file system, or one without the no-replace rename.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS) {
      if (foundation::FileManager::copyAtomically(file, destination))
        return destination;
    }
    // Any other rename error, or a failed copy, ends the move at once without trying more names.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

DownloadRequest::DownloadRequest(std::string address, URLSession& session)
    : address_(std::move(address)), session_(session) {}

DownloadRequest& DownloadRequest::downloadProgress(dispatch::Queue& queue,
                                                   std::function<void(const Progress&)> handler) {
  assert(!started_ && "DownloadRequest::downloadProgress() after response()");
  progressQueue_ = &queue;
  progressHandler_ = std::move(handler);
  return *this;
}

DownloadRequest& DownloadRequest::validate() {
  assert(!started_ && "DownloadRequest::validate() after response()");
  validates_ = true;
  return *this;
}

DownloadRequest& DownloadRequest::response(dispatch::Queue& queue,
                                           std::function<void(const DownloadResponse&)> handler) {
  assert(!started_ && "DownloadRequest::response() called twice");
  started_ = true;
  responseQueue_ = &queue;
  responseHandler_ = std::move(handler);
  start();
  return *this;
}

void DownloadRequest::start() {
  auto url = foundation::URL::fromString(address_);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
    // Anything but an http or https URL is answered at once, with no response head and no file.
    deliver({std::nullopt, std::nullopt, URLError::make(URLError::unsupportedURL, address_)});
    return;
  }
  auto self = shared_from_this();
  auto task = session_.downloadTask(
      URLRequest(*url),
      [self](std::int64_t received, std::int64_t expected) {
        self->reportProgress(received, expected);
      },
      [self](std::optional<fs::path> file, std::optional<HTTPURLResponse> response,
             std::optional<foundation::Error> error) {
        self->finish(std::move(file), std::move(response), std::move(error));
      });
  task->resume();
}

void DownloadRequest::reportProgress(std::int64_t received, std::int64_t expected) {
  if (!progressHandler_)
    return;
  Progress next{received, expected};
  // A known size counts as growth only when the fraction rises, and an unknown size only when more
  // bytes came. lastReported_ starts at 0 bytes of an unknown total, so the first report with a
  // positive fraction passes.
  bool grew = expected > 0 ? next.fractionCompleted() > lastReported_.fractionCompleted()
                           : received > lastReported_.completedUnitCount;
  auto now = std::chrono::steady_clock::now();
  // Reports that come too soon are dropped, not postponed; reportFinalProgress sends the last one
  // regardless of timing.
  if (!grew || (lastReportTime_ && now - *lastReportTime_ < kProgressInterval))
    return;
  lastReported_ = next;
  lastReportTime_ = now;
  queueProgress(next);
}

void DownloadRequest::reportFinalProgress(std::int64_t received, std::int64_t expected) {
  if (!progressHandler_)
    return;
  // Done is done: an answer of unknown size ends at its received size.
  Progress last{received, expected >= 0 ? expected : received};
  // Example: 5000 bytes with an expected length of -1 are reported as {5000, 5000}, a fraction of
  // 1.0.
  queueProgress(last);
}

void DownloadRequest::queueProgress(Progress progress) {
  std::lock_guard lock(progressMutex_);
  waitingProgress_ = progress;
  // Only the newest report waits. Only one drain task is posted while progressUnderWay_ is set,
  // which keeps the handler running one report at a time, even on a concurrent queue.
  if (progressUnderWay_)
    return;
  progressUnderWay_ = true;
  progressQueue_->async([self = shared_from_this()] { self->runQueuedProgress(); });
}

// Runs on the progress queue; hands over waiting reports until none is left.
void DownloadRequest::runQueuedProgress() {
  for (;;) {
    Progress next;
    {
      std::lock_guard lock(progressMutex_);
      // progressUnderWay_ is cleared under the same lock that finds the slot empty, so a report
      // queued at that moment still gets a drain task. The handler itself runs unlocked.
      if (!waitingProgress_) {
        progressUnderWay_ = false;
        return;
      }
      next = *waitingProgress_;
      waitingProgress_.reset();
    }
    progressHandler_(next);
  }
}

void DownloadRequest::finish(std::optional<fs::path> temporaryFile,
                             std::optional<HTTPURLResponse> response,
                             std::optional<foundation::Error> error) {
  DownloadResponse outcome{std::move(response), std::nullopt, std::move(error)};
  if (temporaryFile && outcome.response) {
    std::error_code sizeError;
    // The size is read before the move, while the temporary path still names the file; a failed
    // read skips the final progress report.
    auto received = static_cast<std::int64_t>(fs::file_size(*temporaryFile, sizeError));
    auto documents = foundation::AppContainer::documents();
    auto stored = documents
                      ? moveToFreeName(*temporaryFile, *documents,
                                       storableFileName(outcome.response->suggestedFilename()))
                      : std::nullopt;
    if (stored) {
      outcome.fileURL = foundation::URL::fileURL(*stored);
    } else {
      outcome.error = clientError(DownloadResponse::fileNotStored,
                                  "The downloaded file could not be stored in Documents.");
    }
    int status = outcome.response->statusCode();
    // Only a stored file is validated, and the file stays: a 404 under validate() gives both a
    // fileURL and responseValidationFailed.
    if (validates_ && !outcome.error && (status < 200 || status > 299)) {
      outcome.error =
          clientError(DownloadResponse::responseValidationFailed,
                      "Response status code was unacceptable: " + std::to_string(status) + ".");
    }
    if (!sizeError)
      reportFinalProgress(received, outcome.response->expectedContentLength());
  }
  deliver(std::move(outcome));
}

void DownloadRequest::deliver(DownloadResponse outcome) {
  responseQueue_->async(
      [handler = std::move(responseHandler_), outcome = std::move(outcome)] { handler(outcome); });
  // The moved-from member is reset to a definite empty state.
  responseHandler_ = nullptr;
}

}  // namespace net
