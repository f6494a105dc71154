/*
 * Builds the HTTP requests a repost run sends: a HEAD of the pasted link, and two lookups whose
 * host and key are read from settings on each call, with the address percent-encoded as the url
 * query value.
 */
#include "retrieval/LookupAPI.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace retrieval {

namespace {

std::optional<std::string> requiredSetting(const std::string& key) {
  auto value = foundation::Settings::current().value(key);
  // Only the setting's key and environment name are logged, never its value.
  if (!value) {
    foundation::Console::log("Missing setting " + key + " (" +
                             foundation::Settings::environmentName(key) + ")");
  }
  return value;
}

}  // namespace

net::URLRequest LookupAPI::headRequest(const foundation::URL& link) {
  net::URLRequest request(link, net::CachePolicy::useProtocolCachePolicy, resolutionTimeout);
  request.setHTTPMethod("HEAD");
  return request;
}

std::optional<net::URLRequest> LookupAPI::indexRequest(const std::string& resolvedAddress) {
  // Header names are passed exactly as given; the two endpoints spell them in different case.
  return lookupRequest({"/index", "x-rapidapi-host", "x-rapidapi-key", "indexApiKey"},
                       resolvedAddress);
}

std::optional<net::URLRequest> LookupAPI::infoRequest(const std::string& platformAddress) {
  return lookupRequest({"/info/index", "X-RapidAPI-Host", "X-RapidAPI-Key", "infoApiKey"},
                       platformAddress);
}

std::optional<net::URLRequest> LookupAPI::lookupRequest(const Endpoint& endpoint,
                                                        const std::string& address) {
  // Both settings are read before the check, so when both are missing each gets its own console
  // line.
  auto host = requiredSetting("apiHost");
  auto key = requiredSetting(endpoint.keySetting);
  if (!host || !key)
    return std::nullopt;

  // The address is one query value: encoded, its own "&", "?" and "#" reach
  // the API as part of it instead of splitting the lookup's query.
  const std::string text = "https://" + *host + endpoint.path +
                           "?url=" + foundation::URL::percentEncodedQueryValue(address);
  // Fails when the text built from the configured host does not parse as a URL.
  auto url = foundation::URL::fromString(text);
  if (!url) {
    foundation::Console::log("Could not form the lookup address for host " + *host);
    return std::nullopt;
  }
  net::URLRequest request(*url, net::CachePolicy::useProtocolCachePolicy, lookupTimeout);
  request.setHTTPMethod("GET");
  request.setAllHTTPHeaderFields({{endpoint.hostHeader, *host}, {endpoint.keyHeader, *key}});
  return request;
}

}  // namespace retrieval
