#include "platform/net/Transfer.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string_view>

#include "platform/foundation/AppContainer.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLSession.h"

namespace net {
namespace {

constexpr long kMaximumRedirects = 20;
constexpr long kDownloadBufferSize = 512 * 1024;
constexpr std::size_t kFileBufferSize = 1024 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(16);

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool hasField(const URLRequest::HeaderFields& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
}

// A field that would break the header block apart cannot be sent as one field.
bool isSendable(const std::pair<std::string, std::string>& field) {
  auto clean = [](std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  return !field.first.empty() && field.first.find(':') == std::string::npos && clean(field.first) &&
         clean(field.second);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

Transfer::Clock::duration timeoutOf(const URLRequest& request) {
  double seconds = request.timeoutInterval() > 0 ? request.timeoutInterval() : 60;
  return std::chrono::duration_cast<Transfer::Clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

Transfer::Transfer(URLRequest request, Body body, std::shared_ptr<dispatch::Queue> callbackQueue,
                   ProgressHandler progress, CompletionHandler completion)
    : request_(std::move(request)),
      body_(body),
      callbackQueue_(std::move(callbackQueue)),
      progress_(std::move(progress)),
      completion_(std::move(completion)) {}

Transfer::~Transfer() {
  if (handle_)
    curl_easy_cleanup(handle_);
  if (headerList_)
    curl_slist_free_all(headerList_);
  if (file_)
    std::fclose(file_);
  if (filePath_) {
    std::error_code ignored;
    std::filesystem::remove(*filePath_, ignored);
  }
}

std::optional<foundation::Error> Transfer::begin() {
  assert(state_ == State::suspended && "Transfer::begin() called twice");
  std::string scheme = request_.url().scheme();
  if (scheme != "http" && scheme != "https")
    return URLError::make(URLError::unsupportedURL, request_.url().absoluteString());
  const auto& fields = request_.allHTTPHeaderFields();
  if (!std::all_of(fields.begin(), fields.end(), isSendable))
    return URLError::make(URLError::badURL, request_.url().absoluteString());
  handle_ = curl_easy_init();
  if (!handle_)
    return URLError::make(URLError::unknown, request_.url().absoluteString());
  if (body_ == Body::file) {
    if (auto error = openTemporaryFile())
      return error;
  }
  configureHandle();
  state_ = State::running;
  lastActivity_ = Clock::now();
  return std::nullopt;
}

void Transfer::configureHandle() {
  curl_easy_setopt(handle_, CURLOPT_URL, request_.url().absoluteString().c_str());
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  // HTTP/2 lower-cases header names; callers rely on theirs going out as written.
  curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaximumRedirects);
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
  if ((trustBundle_ = TrustStore::shared().bundle())) {
    curl_blob blob{const_cast<char*>(trustBundle_->data()), trustBundle_->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(handle_, CURLOPT_CAINFO_BLOB, &blob);
  }
  auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeoutOf(request_));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));

  const std::string& method = request_.httpMethod();
  if (method == "HEAD") {
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // Only the request's own fields go out, beside what HTTP needs (Host): an
  // empty "Name:" entry keeps libcurl from adding its default.
  const auto& fields = request_.allHTTPHeaderFields();
  for (const auto& [name, value] : fields) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  for (const char* name : {"Accept", "Expect"}) {
    if (!hasField(fields, name))
      headerList_ = curl_slist_append(headerList_, (std::string(name) + ":").c_str());
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_);

  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Transfer::receiveHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::receiveBody);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  if (body_ == Body::file)
    curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
  curl_easy_setopt(handle_, CURLOPT_PRIVATE, this);
}

std::optional<foundation::Error> Transfer::openTemporaryFile() {
  auto caches = foundation::AppContainer::caches();
  if (!caches)
    return URLError::make(URLError::cannotCreateFile, request_.url().absoluteString());
  std::string pattern = (*caches / "download-XXXXXX.tmp").string();
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0)
    return URLError::make(URLError::cannotCreateFile, request_.url().absoluteString());
  filePath_ = pattern;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    return URLError::make(URLError::cannotCreateFile, request_.url().absoluteString());
  }
  // Fewer, larger writes: libcurl hands over a TLS record (16 KiB) at a time.
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferSize);
  return std::nullopt;
}

std::size_t Transfer::receiveHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  transfer.lastActivity_ = Clock::now();
  if (line.starts_with("HTTP/")) {
    // A new status line: the fields so far belonged to a redirect or a 1xx answer.
    transfer.headers_.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.headers_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                   std::string(trimmed(line.substr(colon + 1))));
  }
  return size * count;
}

std::size_t Transfer::receiveBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::size_t length = size * count;
  transfer.lastActivity_ = Clock::now();
  if (!transfer.storeBody(data, length))
    return CURL_WRITEFUNC_ERROR;
  transfer.received_ += static_cast<std::int64_t>(length);
  transfer.reportProgress(false);
  return length;
}

bool Transfer::storeBody(const char* data, std::size_t length) {
  if (body_ == Body::file) {
    if (std::fwrite(data, 1, length, file_) == length)
      return true;
    failure_ = URLError::cannotWriteToFile;
    return false;
  }
  if (data_.size() + length > static_cast<std::size_t>(URLSession::maximumDataLength)) {
    failure_ = URLError::dataLengthExceedsMaximum;
    return false;
  }
  if (data_.empty()) {
    curl_off_t expected = -1;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    if (expected > 0)
      data_.reserve(
          std::min<std::size_t>(static_cast<std::size_t>(expected), URLSession::maximumDataLength));
  }
  data_.insert(data_.end(), data, data + length);
  return true;
}

void Transfer::reportProgress(bool force) {
  if (!progress_)
    return;
  auto now = Clock::now();
  if (!force && now - lastProgress_ < kProgressInterval)
    return;
  lastProgress_ = now;
  curl_off_t expected = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  callbackQueue_->async([progress = progress_, received = received_, expected] {
    progress(received, static_cast<std::int64_t>(expected));
  });
}

Transfer::Clock::time_point Transfer::stallDeadline() const {
  return lastActivity_ + timeoutOf(request_);
}

std::optional<foundation::Error> Transfer::closeTemporaryFile() {
  if (!file_)
    return std::nullopt;
  bool written = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written)
    return std::nullopt;
  return URLError::make(URLError::cannotWriteToFile, failingURL());
}

std::string Transfer::failingURL() const {
  char* effective = nullptr;
  if (handle_ && curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective)
    return effective;
  return request_.url().absoluteString();
}

HTTPURLResponse Transfer::makeResponse() const {
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  auto url = foundation::URL::fromString(failingURL());
  return HTTPURLResponse(url ? *url : request_.url(), static_cast<int>(status), headers_);
}

void Transfer::finish(int curlCode) {
  if (curlCode != CURLE_OK) {
    auto code = failure_ ? *failure_ : URLError::fromCurl(curlCode);
    fail(URLError::make(code, failingURL()));
    return;
  }
  if (auto error = closeTemporaryFile()) {
    fail(*error);
    return;
  }
  TransferOutcome outcome;
  outcome.response = makeResponse();
  if (body_ == Body::file) {
    reportProgress(true);
    outcome.file = filePath_;
    // The completion now owns the file's fate.
    filePath_.reset();
  } else {
    outcome.data = std::move(data_);
  }
  complete(std::move(outcome));
}

void Transfer::fail(foundation::Error error) {
  closeTemporaryFile();
  if (filePath_) {
    std::error_code ignored;
    std::filesystem::remove(*filePath_, ignored);
    filePath_.reset();
  }
  TransferOutcome outcome;
  outcome.error = std::move(error);
  complete(std::move(outcome));
}

void Transfer::complete(TransferOutcome outcome) {
  assert(state_ != State::finished && "Transfer finished twice");
  state_ = State::finished;
  callbackQueue_->async([completion = std::move(completion_),
                         outcome = std::make_shared<TransferOutcome>(
                             std::move(outcome))]() mutable { completion(std::move(*outcome)); });
  progress_ = nullptr;
}

}  // namespace net
