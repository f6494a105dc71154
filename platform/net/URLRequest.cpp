/*
 * Stores only URL, cache policy and time-out; method and headers keep their declared defaults.
 */
#include "platform/net/URLRequest.h"

namespace net {

URLRequest::URLRequest(foundation::URL url, CachePolicy cachePolicy, double timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

}  // namespace net
