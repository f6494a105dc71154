#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace net {

// Transport failures as the platform reports them: domain "NSURLErrorDomain",
// its codes, a description a user can read, and the failing URL in userInfo
// ("NSErrorFailingURLStringKey").
class URLError {
 public:
  static constexpr const char* domain = "NSURLErrorDomain";

  enum Code : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    httpTooManyRedirects = -1007,
    cannotParseResponse = -1017,
    appTransportSecurityRequiresSecureConnection = -1022,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotCreateFile = -3000,
    cannotWriteToFile = -3003,
  };

  static foundation::Error make(Code code, const std::string& failingURL);
  // The code for a libcurl result (a CURLcode).
  static Code fromCurl(int curlCode);
};

}  // namespace net
