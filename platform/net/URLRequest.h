#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

namespace net {

// How a request may use cached answers. The session keeps no cache, so both
// load from the server; the value is carried for callers that state it.
enum class CachePolicy { useProtocolCachePolicy = 0, reloadIgnoringLocalCacheData = 1 };

// What to ask for: URL, method, header table, cache policy and time-out (the
// longest wait, in seconds, for more data before the request fails).
class URLRequest {
 public:
  using HeaderFields = std::vector<std::pair<std::string, std::string>>;

  explicit URLRequest(foundation::URL url,
                      CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                      double timeoutInterval = 60);

  const foundation::URL& url() const { return url_; }
  CachePolicy cachePolicy() const { return cachePolicy_; }
  double timeoutInterval() const { return timeoutInterval_; }

  // "GET" unless set.
  const std::string& httpMethod() const { return httpMethod_; }
  void setHTTPMethod(std::string method) { httpMethod_ = std::move(method); }

  // The whole header table, sent in this order with the names' letter case kept.
  void setAllHTTPHeaderFields(HeaderFields fields) { headerFields_ = std::move(fields); }
  const HeaderFields& allHTTPHeaderFields() const { return headerFields_; }

 private:
  foundation::URL url_;
  CachePolicy cachePolicy_;
  double timeoutInterval_;
  std::string httpMethod_ = "GET";
  HeaderFields headerFields_;
};

}  // namespace net
