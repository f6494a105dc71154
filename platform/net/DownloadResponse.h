#pragma once

#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"

namespace net {

// The outcome of a download: the answer's head when one came, the stored
// file when one was written, and the error (transport, validation or storing)
// when there was one. A file and an error can come together.
struct DownloadResponse {
  // Errors of the client itself, beside the session's transport errors.
  static constexpr const char* errorDomain = "net.DownloadClient";
  enum ErrorCode : int { responseValidationFailed = 1, fileNotStored = 2 };

  std::optional<HTTPURLResponse> response;
  std::optional<foundation::URL> fileURL;
  std::optional<foundation::Error> error;
};

}  // namespace net
