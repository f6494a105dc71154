#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"

namespace retrieval {

// The three requests of a repost run as they go on the wire. The lookup
// host and keys come from the settings `apiHost`, `indexApiKey` and
// `infoApiKey`; the keys are never logged.
class LookupAPI {
 public:
  static constexpr double resolutionTimeout = 60;
  static constexpr double lookupTimeout = 10;

  // HEAD of the pasted link, no header fields.
  static net::URLRequest headRequest(const foundation::URL& link);
  // GET "/index?url=" with the address as one percent-encoded query value.
  // None, after a console line naming what is missing, when a setting is not
  // configured or the address cannot be formed.
  static std::optional<net::URLRequest> indexRequest(const std::string& resolvedAddress);
  // GET "/info/index?url=" likewise, with the info endpoint's key.
  static std::optional<net::URLRequest> infoRequest(const std::string& platformAddress);

 private:
  struct Endpoint {
    std::string path;
    std::string hostHeader;
    std::string keyHeader;
    std::string keySetting;
  };
  static std::optional<net::URLRequest> lookupRequest(const Endpoint& endpoint,
                                                      const std::string& address);
};

}  // namespace retrieval
