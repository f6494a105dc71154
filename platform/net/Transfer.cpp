/*
 * Drives one HTTP or HTTPS request through a libcurl easy handle, collecting the answer's head and
 * its body, either in memory or in a temporary file. begin checks the request and configures the
 * handle. libcurl then calls receiveHeader and receiveBody, which record fields, store bytes and
 * post throttled progress. When libcurl reports a request done, finishOrFollow either sets the
 * handle up for the next redirect hop or ends the transfer through finish or fail, both of which
 * post the completion through complete. The destructor releases the handle, the header lists and
 * any temporary file still owned.
 */
#include "platform/net/Transfer.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/foundation/AppContainer.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLSession.h"

namespace net {
namespace {

constexpr int kMaximumRedirects = 20;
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
    // A CR, LF or NUL in a name or value would end the field early and start another, so begin
    // refuses such a request.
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

// Redirects followed the way the platform follows them.
bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port, the port filled in when the URL leaves it to the scheme.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const Origin& other) const {
    return scheme == other.scheme && equalsIgnoringCase(host, other.host) && port == other.port;
  }
};

std::optional<Origin> originOf(const std::string& url) {
  CURLU* parsed = curl_url();
  Origin origin;
  // Once parsing or any part lookup fails, whole stays false and the later lookups are skipped, so
  // a URL lacking any of the three parts yields no origin.
  bool whole = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  for (auto [part, text] :
       {std::pair{CURLUPART_SCHEME, &origin.scheme}, std::pair{CURLUPART_HOST, &origin.host},
        std::pair{CURLUPART_PORT, &origin.port}}) {
    char* value = nullptr;
    whole = whole && curl_url_get(parsed, part, &value, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (value)
      *text = value;
    curl_free(value);
  }
  curl_url_cleanup(parsed);
  return whole ? std::optional(origin) : std::nullopt;
}

Transfer::Clock::duration timeoutOf(const URLRequest& request) {
  // A time-out of zero or less means 60 seconds.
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
  // The easy handle is cleaned up before the header lists are freed, since it points at them until
  // then; a temporary file still owned here is removed.
  if (handle_)
    curl_easy_cleanup(handle_);
  curl_slist_free_all(headerList_);
  curl_slist_free_all(bareHeaderList_);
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
  // These checks come before any handle or file is made, so a refused request leaves nothing to
  // clean up and state_ stays suspended.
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
  // CURLOPT_NOSIGNAL keeps libcurl from using signals for time-outs, which a multi-threaded
  // process needs.
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  // HTTP/2 lower-cases header names; callers rely on theirs going out as written.
  curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Redirects are followed here, hop by hop (`followRedirect`), so that the
  // request's own fields never reach another origin.
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
  if ((trustBundle_ = TrustStore::shared().bundle())) {
    // CURL_BLOB_NOCOPY makes libcurl use the bundle's bytes in place, so trustBundle_ keeps them
    // alive for the handle's lifetime.
    curl_blob blob{const_cast<char*>(trustBundle_->data()), trustBundle_->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(handle_, CURLOPT_CAINFO_BLOB, &blob);
  }
  auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeoutOf(request_));
  // This bounds only the connection phase; stallDeadline measures later silence from the last
  // received header or byte.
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
    // In libcurl's header list, "Name;" sends a field with an empty value, while "Name:" would
    // remove the field.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  for (const char* name : {"Accept", "Expect"}) {
    std::string line = std::string(name) + ":";
    // libcurl's default Accept and Expect are suppressed unless the request sets them. The bare
    // list always suppresses them, since it carries none of the request's fields.
    if (!hasField(fields, name))
      headerList_ = curl_slist_append(headerList_, line.c_str());
    bareHeaderList_ = curl_slist_append(bareHeaderList_, line.c_str());
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_);

  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Transfer::receiveHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::receiveBody);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  if (body_ == Body::file)
    curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
  // CURLOPT_PRIVATE lets code that holds only the easy handle find this transfer again.
  curl_easy_setopt(handle_, CURLOPT_PRIVATE, this);
}

std::optional<foundation::Error> Transfer::openTemporaryFile() {
  auto caches = foundation::AppContainer::caches();
  if (!caches)
    return URLError::make(URLError::cannotCreateFile, request_.url().absoluteString());
  std::string pattern = (*caches / "download-XXXXXX.tmp").string();
  // mkstemps fills in the XXXXXX, keeps the 4-character ".tmp" suffix and creates the file
  // exclusively.
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0)
    return URLError::make(URLError::cannotCreateFile, request_.url().absoluteString());
  // The path is recorded before fdopen, so the file is removed even when fdopen fails.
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
  // libcurl calls this once per header line, including the status line and the blank line that
  // ends the head; the blank line has no colon and is skipped.
  if (line.starts_with("HTTP/")) {
    // A new status line: the fields so far belonged to a 1xx answer.
    transfer.headers_.clear();
    transfer.status_ = 0;
    if (auto space = line.find(' '); space != std::string_view::npos) {
      // Example: "HTTP/1.1 200 OK" gives "200"; a code that does not parse leaves status_ at 0.
      auto code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), transfer.status_);
    }
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.headers_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                   std::string(trimmed(line.substr(colon + 1))));
  }
  // Returning less than the given size would make libcurl abort the transfer.
  return size * count;
}

std::size_t Transfer::receiveBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::size_t length = size * count;
  transfer.lastActivity_ = Clock::now();
  // A redirect's own body is nobody's answer.
  if (transfer.isRedirect())
    return length;
  // CURL_WRITEFUNC_ERROR aborts the transfer, and failure_ keeps the real reason for
  // finishOrFollow.
  if (!transfer.storeBody(data, length))
    return CURL_WRITEFUNC_ERROR;
  transfer.received_ += static_cast<std::int64_t>(length);
  transfer.reportProgress(false);
  return length;
}

bool Transfer::isRedirect() const {
  if (!isRedirectStatus(status_))
    return false;
  return std::any_of(headers_.begin(), headers_.end(), [](const auto& field) {
    return equalsIgnoringCase(field.first, "Location") && !field.second.empty();
  });
}

bool Transfer::storeBody(const char* data, std::size_t length) {
  if (body_ == Body::file) {
    if (std::fwrite(data, 1, length, file_) == length)
      return true;
    failure_ = URLError::cannotWriteToFile;
    return false;
  }
  // The limit is checked before appending, so data_ never grows past maximumDataLength.
  if (data_.size() + length > static_cast<std::size_t>(URLSession::maximumDataLength)) {
    failure_ = URLError::dataLengthExceedsMaximum;
    return false;
  }
  if (data_.empty()) {
    // On the first chunk, room for the announced length is reserved once, capped at the maximum so
    // that a false Content-Length cannot force a huge allocation.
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
  // Reports that come too soon are dropped; in file mode, finish forces one so that the last count
  // is posted.
  if (!force && now - lastProgress_ < kProgressInterval)
    return;
  lastProgress_ = now;
  curl_off_t expected = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  // The byte count is captured by value now, because received_ keeps changing on the transfer
  // thread.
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
  // Closing flushes the buffered writes, so a full disk may show up only here.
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
  // The effective URL is the last hop's, so the response names where the answer came from.
  auto url = foundation::URL::fromString(failingURL());
  return HTTPURLResponse(url ? *url : request_.url(), static_cast<int>(status), headers_);
}

bool Transfer::finishOrFollow(int curlCode) {
  if (curlCode != CURLE_OK) {
    // A write error raised by this side reaches libcurl only as a generic write failure; failure_
    // gives the precise code.
    auto code = failure_ ? *failure_ : URLError::fromCurl(curlCode);
    fail(URLError::make(code, failingURL()));
    return false;
  }
  char* target = nullptr;
  // A redirect needs both a redirect status and a non-empty Location; a 302 without one is
  // delivered as the final answer.
  if (isRedirect() && curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &target) == CURLE_OK &&
      target)
    return followRedirect(target);
  finish();
  return false;
}

bool Transfer::followRedirect(const std::string& target) {
  auto from = originOf(failingURL());
  auto to = originOf(target);
  // The checks run in order: an unparsable or non-HTTP target first, then the hop count (the 21st
  // redirect fails), then a downgrade from https to http.
  if (!to || (to->scheme != "http" && to->scheme != "https")) {
    fail(URLError::make(URLError::unsupportedURL, target));
    return false;
  }
  if (++redirects_ > kMaximumRedirects) {
    fail(URLError::make(URLError::httpTooManyRedirects, failingURL()));
    return false;
  }
  // What was sent over TLS is never sent again in clear text.
  if (from && from->scheme == "https" && to->scheme == "http") {
    fail(URLError::make(URLError::appTransportSecurityRequiresSecureConnection, target));
    return false;
  }
  // The request's own fields (API keys among them) are for its origin alone.
  bool sameOrigin = to == originOf(request_.url().absoluteString());
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, sameOrigin ? headerList_ : bareHeaderList_);
  curl_easy_setopt(handle_, CURLOPT_URL, target.c_str());
  // The next hop's head starts empty; otherwise isRedirect would still see the previous Location.
  headers_.clear();
  status_ = 0;
  return true;
}

void Transfer::finish() {
  // The file is closed first, so a failed flush turns the result into an error rather than a
  // truncated file.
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
  // Any partial file is deleted, and filePath_ is cleared so the destructor does not try again.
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
  // The shared pointer keeps copies of the posted task from copying the body, and mutable lets the
  // completion move the outcome out.
  state_ = State::finished;
  callbackQueue_->async([completion = std::move(completion_),
                         outcome = std::make_shared<TransferOutcome>(
                             std::move(outcome))]() mutable { completion(std::move(*outcome)); });
  // No progress is posted after this point; completion_ has already been moved into the task.
  progress_ = nullptr;
}

}  // namespace net
