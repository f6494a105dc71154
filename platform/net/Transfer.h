#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

typedef void CURL;
struct curl_slist;

namespace net {

// What a finished transfer hands over: the answer's head and body (bytes in
// memory, or the temporary file), or the error that ended it.
struct TransferOutcome {
  std::optional<HTTPURLResponse> response;
  std::optional<foundation::Error> error;
  foundation::Bytes data;
  std::optional<std::filesystem::path> file;
};

// One request's libcurl easy handle and what it receives. Everything but the
// callbacks it posts runs on the session's transfer thread; the progress and
// completion callbacks run on the callback queue.
class Transfer {
 public:
  enum class Body { memory, file };
  using Clock = std::chrono::steady_clock;
  using ProgressHandler = std::function<void(std::int64_t received, std::int64_t expected)>;
  using CompletionHandler = std::function<void(TransferOutcome)>;

  Transfer(URLRequest request, Body body, std::shared_ptr<dispatch::Queue> callbackQueue,
           ProgressHandler progress, CompletionHandler completion);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // The life of a transfer, advanced by the transfer thread only.
  enum class State { suspended, running, finished };
  State state() const { return state_; }

  // Makes and sets up the easy handle (and the temporary file); an error when
  // the request cannot be sent, after which only `fail` may follow.
  std::optional<foundation::Error> begin();
  CURL* handle() const { return handle_; }

  // When the transfer stalls out: no byte arrived for the request's time-out.
  Clock::time_point stallDeadline() const;

  // Takes libcurl's result for one request, after the handle left the multi
  // handle. True when the answer was a redirect that the transfer follows:
  // the handle is set up for the next request and must be added again.
  // Otherwise the transfer has ended and posted its completion.
  bool finishOrFollow(int curlCode);
  // Ends the transfer with `error` and posts the completion.
  void fail(foundation::Error error);

  // The URL in effect now: the request's, or the last redirect's target.
  std::string failingURL() const;

 private:
  static std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* self);
  void configureHandle();
  bool isRedirect() const;
  bool followRedirect(const std::string& target);
  void finish();
  std::optional<foundation::Error> openTemporaryFile();
  bool storeBody(const char* data, std::size_t length);
  void reportProgress(bool force);
  std::optional<foundation::Error> closeTemporaryFile();
  HTTPURLResponse makeResponse() const;
  void complete(TransferOutcome outcome);

  URLRequest request_;
  Body body_;
  std::shared_ptr<dispatch::Queue> callbackQueue_;
  ProgressHandler progress_;
  CompletionHandler completion_;
  State state_ = State::suspended;

  CURL* handle_ = nullptr;
  curl_slist* headerList_ = nullptr;
  // The same without the request's own fields, for other origins.
  curl_slist* bareHeaderList_ = nullptr;
  std::shared_ptr<const std::string> trustBundle_;

  // The current answer's status and fields.
  int status_ = 0;
  HTTPURLResponse::HeaderFields headers_;
  int redirects_ = 0;
  foundation::Bytes data_;
  std::FILE* file_ = nullptr;
  std::optional<std::filesystem::path> filePath_;
  std::int64_t received_ = 0;
  // Why this side broke the transfer off, when it did.
  std::optional<URLError::Code> failure_;
  Clock::time_point lastActivity_;
  Clock::time_point lastProgress_;
};

}  // namespace net
