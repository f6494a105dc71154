#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace testsupport {

// A loopback HTTPS server standing in for the lookup API and the video
// platform: HTTP/1.1 on 127.0.0.1 at an ephemeral port, with a self-signed
// certificate made by the `openssl` program for this server alone (or plain
// HTTP, for a host that must never be sent anything secret). Each
// request is recorded as it arrived, header names in their letter case.
// Built-in routes: "/s/<n>" redirects n times, ending at `videoPath`; every
// other path answers 404 unless `setRoute` gave it an answer.
class LookupServer {
 public:
  using HeaderFields = std::vector<std::pair<std::string, std::string>>;

  // Whether the app is told to trust the certificate (RECLIP_CA_FILE), beside
  // those of the servers installed before it; destroy servers in reverse order.
  enum class Trust { installed, notInstalled };
  // Plain HTTP has no certificate; `Trust` then has no effect.
  enum class Scheme { https, http };

  struct Answer {
    enum class Ending {
      complete,
      stallBeforeHeaders,  // sends nothing until the server stops
      stallAfterHeaders,   // sends the head, then nothing
      dropBeforeHeaders,   // closes the connection without an answer
      dropMidBody,         // sends the head and half the body, then closes
    };

    int status = 200;
    HeaderFields headers;  // sent after Content-Length, as given
    std::string body;
    // When set, the body is this many bytes of `fileByte`, made as it is sent.
    std::optional<std::uint64_t> generatedBodySize;
    double delay = 0;          // seconds before the head is sent
    double chunkInterval = 0;  // seconds between body pieces of `chunkSize`
    std::size_t chunkSize = 256 * 1024;
    Ending ending = Ending::complete;

    static Answer json(int status, std::string body);
    static Answer text(int status, std::string body);
    static Answer file(std::uint64_t size,
                       std::optional<std::string> contentDispositionName = std::nullopt);
    static Answer redirect(std::string location, int status = 302);
  };

  struct Request {
    std::string method;
    std::string path;
    std::string query;  // raw, without "?"
    HeaderFields headers;
  };

  static constexpr std::string_view videoPath = "/video/123";
  // The byte at `offset` of every generated body.
  static std::uint8_t fileByte(std::uint64_t offset) { return offset % 251; }

  explicit LookupServer(Trust trust = Trust::installed, Scheme scheme = Scheme::https);
  // Stops serving: stalled answers end and open connections close.
  ~LookupServer();
  LookupServer(const LookupServer&) = delete;
  LookupServer& operator=(const LookupServer&) = delete;

  void setRoute(std::string path, Answer answer);
  // "https://127.0.0.1:<port>" (or "http://...") + `pathAndQuery`.
  std::string url(std::string_view pathAndQuery) const;
  // "127.0.0.1:<port>", the form an API host setting takes.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  const std::filesystem::path& caFile() const { return certificate_; }
  std::vector<Request> requests() const;

 private:
  struct Connection;

  bool installsCertificate() const {
    return scheme_ == Scheme::https && trust_ == Trust::installed;
  }
  void makeCertificate();
  void installCertificate();
  void listen();
  void acceptConnections();
  void serve(int fd);
  bool registerConnection(int fd);
  void closeConnection(int fd);
  bool readRequest(Connection& connection, std::string& buffer, Request& request, bool& keepAlive);
  Answer answerFor(const Request& request) const;
  bool sendAnswer(Connection& connection, const Request& request, const Answer& answer);
  bool sendBody(Connection& connection, const Answer& answer, std::uint64_t length);
  // Waits `seconds`, or until the server stops; false when it stopped.
  bool pause(double seconds);

  std::filesystem::path directory_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
  Trust trust_;
  Scheme scheme_;
  std::optional<std::string> previousCAFile_;
  SSL_CTX* context_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, Answer> routes_;
  std::vector<Request> requests_;
  std::set<int> connections_;
  std::vector<std::thread> connectionThreads_;
  std::thread acceptor_;
};

}  // namespace testsupport
