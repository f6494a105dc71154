/*
 * Builds the session's error values. make fills a foundation::Error with domain, code, a readable
 * description from the switch below and the failing URL. fromCurl folds libcurl result codes onto
 * the URLError codes that make accepts.
 */
#include "platform/net/URLError.h"

#include <curl/curl.h>

#include "platform/foundation/URL.h"

namespace net {
namespace {

// unknown leaves the switch and gets the generic text after it, as does any value outside the
// enum.
std::string describe(URLError::Code code, const std::string& failingURL) {
  switch (code) {
    case URLError::cancelled:
      return "cancelled";
    case URLError::badURL:
      return "bad URL";
    case URLError::timedOut:
      return "The request timed out.";
    case URLError::unsupportedURL:
      return "unsupported URL";
    case URLError::cannotFindHost:
      return "A server with the specified hostname could not be found.";
    case URLError::cannotConnectToHost:
      return "Could not connect to the server.";
    case URLError::networkConnectionLost:
      return "The network connection was lost.";
    case URLError::httpTooManyRedirects:
      return "too many HTTP redirects";
    case URLError::cannotParseResponse:
      return "cannot parse response";
    case URLError::appTransportSecurityRequiresSecureConnection:
      return "The resource could not be loaded because the App Transport Security policy "
             "requires the use of a secure connection.";
    case URLError::dataLengthExceedsMaximum:
      return "resource exceeds maximum size";
    case URLError::secureConnectionFailed:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    // Names the host parsed from the failing URL, between the escaped UTF-8 quote marks, or the
    // whole string when it does not parse.
    case URLError::serverCertificateUntrusted: {
      auto url = foundation::URL::fromString(failingURL);
      return "The certificate for this server is invalid. You might be connecting to a server "
             "that is pretending to be \xE2\x80\x9C" +
             (url ? url->host() : failingURL) +
             "\xE2\x80\x9D which could put your confidential information at risk.";
    }
    case URLError::cannotCreateFile:
      return "The file could not be created.";
    case URLError::cannotWriteToFile:
      return "The file could not be written.";
    case URLError::unknown:
      break;
  }
  return "An unknown error occurred.";
}

}  // namespace

// The description is stored both in localizedDescription and in userInfo under
// "NSLocalizedDescription", so readers of either field see the same text.
foundation::Error URLError::make(Code code, const std::string& failingURL) {
  foundation::Error error;
  error.domain = domain;
  error.code = code;
  error.localizedDescription = describe(code, failingURL);
  error.userInfo["NSErrorFailingURLStringKey"] = failingURL;
  error.userInfo["NSLocalizedDescription"] = error.localizedDescription;
  return error;
}

// Several libcurl codes collapse onto one URLError code. Example: CURLE_COULDNT_RESOLVE_HOST and
// CURLE_COULDNT_RESOLVE_PROXY both give cannotFindHost (-1003). Any code not listed, CURLE_OK
// included, becomes unknown (-1).
URLError::Code URLError::fromCurl(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
      return timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return cannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return cannotConnectToHost;
    // Failures while sending, receiving or on an HTTP/2 stream all read as a lost connection.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return networkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
      return httpTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return cannotParseResponse;
    case CURLE_FILESIZE_EXCEEDED:
      return dataLengthExceedsMaximum;
    // Only a failed peer verification becomes serverCertificateUntrusted (-1202), whose message
    // names the host; the TLS codes below share the generic -1200 text.
    case CURLE_PEER_FAILED_VERIFICATION:
      return serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return secureConnectionFailed;
    // A malformed URL gives unsupportedURL (-1002); nothing here yields badURL.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return unsupportedURL;
    default:
      return unknown;
  }
}

}  // namespace net
