/*
 * Runs a threaded loopback HTTP/1.1 server. The constructor makes a temporary folder, an optional
 * self-signed certificate, a listening socket and an acceptor thread, and each accepted connection
 * gets its own thread running serve. serve reads requests with readRequest, records them, picks an
 * answer with answerFor (routes set by setRoute first, then built-in paths) and writes it with
 * sendAnswer and sendBody. mutex_ guards routes_, requests_, connections_, connectionThreads_ and
 * stopping_; the destructor sets stopping_, wakes every pause through stopped_ and shuts sockets
 * down before joining threads.
 */
#include "tests/support/LookupServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/Settings.h"

namespace testsupport {
namespace {

constexpr std::size_t kMaximumHeadSize = 64 * 1024;
// Must equal the modulus in fileByte, so that pattern byte sent % kPatternPeriod equals
// fileByte(sent).
constexpr std::uint64_t kPatternPeriod = 251;
// Largest generated piece written in one call, and the slice length the pattern must hold after
// any start offset.
constexpr std::size_t kPatternPiece = 256 * 1024;

// Any code not listed gets the word Status, e.g. 418 gives "HTTP/1.1 418 Status".
std::string reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Goes through unsigned char so bytes above 127 are valid tolower arguments; different lengths
// compare unequal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Runs a program found on PATH with its output discarded, and throws unless it exited with 0; a
// failed exec exits 127 and so also throws.
void runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0)
    throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("`" + arguments[0] + "` failed while making the test certificate");
}

}  // namespace

// One client's byte stream: TLS, or the bare socket for plain HTTP.
struct LookupServer::Connection {
  int fd;
  SSL* ssl;  // none for plain HTTP

  // SSL_read and recv both return 0 or less at end of stream or on error, and callers stop on any
  // such value.
  int read(char* data, int size) {
    return ssl ? SSL_read(ssl, data, size) : static_cast<int>(recv(fd, data, size, 0));
  }

  // Loops because a write may take fewer bytes than asked; each call is capped at 1 GiB to fit an
  // int, and MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
  bool writeAll(const char* data, std::size_t length) {
    while (length > 0) {
      int size = static_cast<int>(std::min<std::size_t>(length, 1 << 30));
      int written =
          ssl ? SSL_write(ssl, data, size) : static_cast<int>(send(fd, data, size, MSG_NOSIGNAL));
      if (written <= 0)
        return false;
      data += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }
};

namespace {

// Pattern bytes, long enough that any offset's piece is one slice of it.
const std::string& patternBytes() {
  // Built on first use with kPatternPiece + kPatternPeriod bytes, so a full piece from any start
  // below 251 fits; e.g. sent = 1000 starts at 1000 % 251 = 247.
  static const std::string pattern = [] {
    std::string bytes(kPatternPiece + kPatternPeriod, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(LookupServer::fileByte(i));
    return bytes;
  }();
  return pattern;
}

}  // namespace

LookupServer::Answer LookupServer::Answer::json(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = std::move(body);
  return answer;
}

LookupServer::Answer LookupServer::Answer::text(int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  answer.body = std::move(body);
  return answer;
}

// Status stays 200 and body stays empty; sendBody makes the bytes from generatedBodySize.
LookupServer::Answer LookupServer::Answer::file(std::uint64_t size,
                                                std::optional<std::string> contentDispositionName) {
  Answer answer;
  answer.headers = {{"Content-Type", "video/mp4"}};
  if (contentDispositionName)
    answer.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"" + *contentDispositionName + "\"");
  answer.generatedBodySize = size;
  return answer;
}

LookupServer::Answer LookupServer::Answer::redirect(std::string location, int status) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Location", std::move(location)}};
  return answer;
}

// The certificate must exist before installCertificate reads it, and the acceptor starts last so
// every field serve reads is already set.
LookupServer::LookupServer(Trust trust, Scheme scheme) : trust_(trust), scheme_(scheme) {
  // A client that hangs up mid-answer must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "reclip-server-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  directory_ = pattern;
  if (scheme_ == Scheme::https)
    makeCertificate();
  listen();
  if (installsCertificate())
    installCertificate();
  acceptor_ = std::thread([this] { acceptConnections(); });
}

// stopping_ is set under the lock so registerConnection refuses new sockets, and each open socket
// is shut down so blocked reads return.
LookupServer::~LookupServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : connections_)
      shutdown(fd, SHUT_RDWR);
  }
  // Each pause's predicate then sees stopping_, ending stalls and chunk delays.
  stopped_.notify_all();
  // Makes the blocked accept4 fail so acceptConnections returns and the join finishes.
  shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  // Read without the lock because the acceptor, the only thread adding to it, is joined.
  for (auto& thread : connectionThreads_)
    thread.join();
  close(listenFd_);
  SSL_CTX_free(context_);
  // Restores the value seen at install time, which is why servers are destroyed in reverse order.
  if (installsCertificate()) {
    if (previousCAFile_) {
      setenv("RECLIP_CA_FILE", previousCAFile_->c_str(), 1);
    } else {
      unsetenv("RECLIP_CA_FILE");
    }
    foundation::Settings::reload();
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void LookupServer::makeCertificate() {
  certificate_ = directory_ / "cert.pem";
  key_ = directory_ / "key.pem";
  runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key_.string(), "-out",
              certificate_.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost"});
  context_ = SSL_CTX_new(TLS_server_method());
  if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificate_.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, key_.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("the test server's TLS context could not be made");
}

// Trusted beside the certificates of servers installed before this one, so
// that one client can reach several servers at once.
void LookupServer::installCertificate() {
  // With no earlier RECLIP_CA_FILE this certificate alone is trusted; otherwise this certificate
  // followed by the earlier file is written to trusted.pem.
  std::filesystem::path trusted = certificate_;
  if (const char* previous = getenv("RECLIP_CA_FILE")) {
    previousCAFile_ = previous;
    trusted = directory_ / "trusted.pem";
    std::ofstream out(trusted, std::ios::binary);
    // The newline keeps this certificate's last PEM line apart from the earlier file's first.
    out << std::ifstream(certificate_, std::ios::binary).rdbuf() << '\n'
        << std::ifstream(previous, std::ios::binary).rdbuf();
  }
  setenv("RECLIP_CA_FILE", trusted.c_str(), 1);
  foundation::Settings::reload();
}

// Port 0 lets the system pick a free port, which getsockname then reports.
void LookupServer::listen() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0)
    throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::system_error(errno, std::generic_category(), "listen");
  port_ = ntohs(address.sin_port);
}

// Ends when accept4 fails for a reason other than an interrupt or an aborted connection, as after
// the destructor's shutdown, or when registerConnection sees stopping_.
void LookupServer::acceptConnections() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return;
    }
    if (!registerConnection(fd))
      return;
  }
}

// Checking stopping_ under the destructor's lock means no thread is added once joining begins.
bool LookupServer::registerConnection(int fd) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    close(fd);
    return false;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  connections_.insert(fd);
  connectionThreads_.emplace_back([this, fd] { serve(fd); });
  return true;
}

// Erasing and closing under one lock keeps the destructor from shutting down an fd number already
// reused.
void LookupServer::closeConnection(int fd) {
  std::lock_guard lock(mutex_);
  connections_.erase(fd);
  close(fd);
}

// Serves requests in turn until the client asks to close, a read fails or an answer ends the
// connection; a failed TLS handshake goes straight to cleanup.
void LookupServer::serve(int fd) {
  SSL* ssl = nullptr;
  if (scheme_ == Scheme::https) {
    ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
  }
  Connection connection{fd, ssl};
  if (!ssl || SSL_accept(ssl) == 1) {
    std::string buffer;
    Request request;
    bool keepAlive = true;
    while (keepAlive && readRequest(connection, buffer, request, keepAlive)) {
      {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is sent, so dropped or stalled answers still appear in
        // requests().
        requests_.push_back(request);
      }
      if (!sendAnswer(connection, request, answerFor(request)))
        break;
    }
  }
  SSL_free(ssl);
  ERR_clear_error();
  closeConnection(fd);
}

// buffer carries bytes read past the previous request, so pipelined requests are parsed in turn;
// false on a closed connection, an oversized head or a bad request line.
bool LookupServer::readRequest(Connection& connection, std::string& buffer, Request& request,
                               bool& keepAlive) {
  std::size_t end;
  // The size check runs before each read, so the buffer can pass kMaximumHeadSize by at most one
  // chunk.
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaximumHeadSize)
      return false;
    std::array<char, 16 * 1024> chunk;
    int got = connection.read(chunk.data(), static_cast<int>(chunk.size()));
    if (got <= 0)
      return false;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
  }
  std::string head = buffer.substr(0, end);
  buffer.erase(0, end + 4);

  request = Request();
  std::size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = std::string_view(head).substr(0, lineEnd);
  std::size_t firstSpace = requestLine.find(' ');
  // rfind takes the last space, so "GET /a b HTTP/1.1" gives target "/a b".
  std::size_t secondSpace = requestLine.rfind(' ');
  if (firstSpace == std::string_view::npos || secondSpace <= firstSpace)
    return false;
  request.method = std::string(requestLine.substr(0, firstSpace));
  std::string_view target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  // "/s/3?x=1" gives path "/s/3" and query "x=1"; with no "?" the query stays empty.
  std::size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos)
    request.query = std::string(target.substr(question + 1));

  std::size_t bodyLength = 0;
  keepAlive = true;
  // On the last line lineEnd is npos and substr takes the rest of the head; lines without a colon
  // are skipped.
  while (lineEnd != std::string::npos) {
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string_view line = std::string_view(head).substr(start, lineEnd - start);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string name(line.substr(0, colon));
    std::string value(trimmed(line.substr(colon + 1)));
    if (equalsIgnoringCase(name, "Content-Length"))
      bodyLength = std::stoul(value);
    if (equalsIgnoringCase(name, "Connection") && equalsIgnoringCase(value, "close"))
      keepAlive = false;
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  // Bodies are read and dropped: the API takes none.
  while (buffer.size() < bodyLength) {
    std::array<char, 16 * 1024> chunk;
    int got = connection.read(chunk.data(), static_cast<int>(chunk.size()));
    if (got <= 0)
      return false;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
  }
  // Drops exactly the body, leaving any bytes of a following request in buffer.
  buffer.erase(0, bodyLength);
  return true;
}

// A setRoute answer wins over built-ins; it is copied so the lock is released before sending.
LookupServer::Answer LookupServer::answerFor(const Request& request) const {
  {
    std::lock_guard lock(mutex_);
    if (auto route = routes_.find(request.path); route != routes_.end())
      return route->second;
  }
  if (request.path.starts_with("/s/")) {
    // "/s/3" redirects to "/s/2", then "/s/1", then videoPath: three redirects. Zero, negative or
    // missing digits go to videoPath at once.
    int remaining = std::atoi(request.path.c_str() + 3);
    if (remaining <= 1)
      return Answer::redirect(url(videoPath));
    return Answer::redirect(url("/s/" + std::to_string(remaining - 1)));
  }
  if (request.path == videoPath)
    return Answer::text(200, "<html>video 123</html>");
  return Answer::json(404, R"({"message":"no such endpoint"})");
}

// False means the connection must end: a stop during the delay, a stall or drop ending, a failed
// write or a dropped body.
bool LookupServer::sendAnswer(Connection& connection, const Request& request,
                              const Answer& answer) {
  if (answer.delay > 0 && !pause(answer.delay))
    return false;
  if (answer.ending == Answer::Ending::stallBeforeHeaders) {
    // Lasts until the destructor wakes it, since pause caps 1e9 seconds at a million.
    pause(1e9);
    return false;
  }
  if (answer.ending == Answer::Ending::dropBeforeHeaders)
    return false;

  // Content-Length is the full length even for dropMidBody; file(1000) announces 1000 bytes, sends
  // 500, then closes.
  std::uint64_t length = answer.generatedBodySize.value_or(answer.body.size());
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                     reasonPhrase(answer.status) + "\r\nContent-Length: " + std::to_string(length) +
                     "\r\n";
  for (const auto& [name, value] : answer.headers)
    head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!connection.writeAll(head.data(), head.size()))
    return false;
  if (answer.ending == Answer::Ending::stallAfterHeaders) {
    pause(1e9);
    return false;
  }
  if (request.method == "HEAD")
    return true;
  if (answer.ending == Answer::Ending::dropMidBody) {
    sendBody(connection, answer, length / 2);
    return false;
  }
  return sendBody(connection, answer, length);
}

// Without chunkInterval pieces are kPatternPiece bytes; with it, chunkSize bytes (at least 1) with
// a pause before each piece after the first.
bool LookupServer::sendBody(Connection& connection, const Answer& answer, std::uint64_t length) {
  const std::string& pattern = patternBytes();
  std::size_t piece =
      answer.chunkInterval > 0 ? std::max<std::size_t>(answer.chunkSize, 1) : kPatternPiece;
  for (std::uint64_t sent = 0; sent < length;) {
    if (sent > 0 && answer.chunkInterval > 0 && !pause(answer.chunkInterval))
      return false;
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece, length - sent));
    const char* data = answer.generatedBodySize ? pattern.data() + sent % kPatternPeriod
                                                : answer.body.data() + sent;
    // chunkSize may exceed kPatternPiece, so a generated piece is cut to the slice the pattern
    // holds.
    if (answer.generatedBodySize && size > kPatternPiece)
      size = kPatternPiece;
    if (!connection.writeAll(data, size))
      return false;
    sent += size;
  }
  return true;
}

// Returns false once stopping_ turns true before the time passes.
bool LookupServer::pause(double seconds) {
  std::unique_lock lock(mutex_);
  auto until = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(std::min(seconds, 1e6)));
  return !stopped_.wait_until(lock, until, [this] { return stopping_; });
}

// Replaces any earlier answer for the path and applies to later requests, on open connections too.
void LookupServer::setRoute(std::string path, Answer answer) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = std::move(answer);
}

std::string LookupServer::url(std::string_view pathAndQuery) const {
  return (scheme_ == Scheme::https ? "https://" : "http://") + host() + std::string(pathAndQuery);
}

std::vector<LookupServer::Request> LookupServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace testsupport
