#pragma once

#include <memory>
#include <string>

#include "platform/net/DownloadRequest.h"

namespace net {

class URLSession;

// Downloads files into the container's Documents folder, with progress and
// response validation, on a `URLSession`.
class DownloadClient {
 public:
  static DownloadClient& shared();
  explicit DownloadClient(URLSession& session);

  // A GET of `address` with no headers, stored under the answer's suggested
  // name in Documents. An address that is no http(s) URL ends with an error
  // response and no file.
  std::shared_ptr<DownloadRequest> download(std::string address);

 private:
  URLSession& session_;
};

}  // namespace net
