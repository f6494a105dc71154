/*
 * Makes DownloadRequests bound to one URLSession; the shared client wraps URLSession::shared() and
 * is created on first use.
 */
#include "platform/net/DownloadClient.h"

#include "platform/net/URLSession.h"

namespace net {

DownloadClient& DownloadClient::shared() {
  static DownloadClient client(URLSession::shared());
  return client;
}

DownloadClient::DownloadClient(URLSession& session) : session_(session) {}

std::shared_ptr<DownloadRequest> DownloadClient::download(std::string address) {
  return std::make_shared<DownloadRequest>(std::move(address), session_);
}

}  // namespace net
