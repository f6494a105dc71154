/*
 * Implements a remote-configuration client with one lazily made shared instance, created only
 * after `HostedServices` is configured. `fetch()` turns the HTTPS endpoint's JSON object into a
 * "fetched" snapshot. `activate()` promotes that snapshot to the "active" one that `configValue()`
 * reads, with the defaults as fallback. Both snapshots are kept as files in the caches folder and
 * read back by the constructor. Every completion runs on the shared URL session's callback queue.
 * `mutex_` guards the snapshots and defaults, while the files are written outside the lock.
 */
#include "platform/cloud/RemoteConfig.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTask.h"

namespace cloud {
namespace {

// Clients are never destroyed: a fetch may still complete on the session's
// queue while the process exits, or after its client was forgotten.
struct SharedClients {
  // Guards `current` and `forgotten`.
  std::mutex mutex;
  RemoteConfig* current = nullptr;
  std::vector<RemoteConfig*> forgotten;
};

SharedClients& sharedClients() {
  // Allocated and never deleted, so it survives static destruction while late callbacks still
  // reach it.
  static auto* clients = new SharedClients();
  return *clients;
}

foundation::Error fetchError(RemoteConfig::ErrorCode code, const std::string& reason,
                             foundation::Value::Table userInfo = {}) {
  return foundation::Error{RemoteConfig::errorDomain, code, "Remote config fetch failed: " + reason,
                           std::move(userInfo)};
}

// The endpoint's answer as a table of values, or why it is not one.
foundation::Result<foundation::Value::Table> valuesOfAnswer(
    const std::optional<foundation::Bytes>& data,
    const std::optional<net::HTTPURLResponse>& response,
    const std::optional<foundation::Error>& error) {
  // Checks run in a fixed order: transport error, then status, then body. A missing response
  // counts as status 0 and so reports `badStatus`. Missing data is parsed as empty bytes and
  // reports `notAnObject`.
  if (error) {
    return fetchError(RemoteConfig::transportFailed, error->localizedDescription,
                      {{"NSUnderlyingError", error->description()}});
  }
  const int status = response ? response->statusCode() : 0;
  if (status < 200 || status > 299) {
    return fetchError(RemoteConfig::badStatus,
                      "the server answered with status " + std::to_string(status));
  }
  foundation::Result<foundation::Value> parsed =
      foundation::JSON::parse(data.value_or(foundation::Bytes{}));
  if (!parsed || !parsed->table())
    return fetchError(RemoteConfig::notAnObject, "the answer is not a JSON object");
  return *parsed->table();
}

// An empty endpoint is `noEndpoint`; any text that does not parse, or has another scheme, is
// `invalidEndpoint`.
foundation::Result<foundation::URL> endpointURL(const std::string& endpoint) {
  if (endpoint.empty())
    return fetchError(RemoteConfig::noEndpoint, "no endpoint is configured");
  // Only HTTPS: the values steer the app and must not be open to tampering.
  const std::optional<foundation::URL> url = foundation::URL::fromString(endpoint);
  if (!url || url->scheme() != "https")
    return fetchError(RemoteConfig::invalidEndpoint, "the endpoint is not an HTTPS address");
  return *url;
}

// Gives no file when there is no caches folder, and the constructor then skips reading.
std::optional<RemoteConfigFile> fileIn(const std::optional<std::filesystem::path>& folder,
                                       const std::string& name, const std::string& appID) {
  if (!folder)
    return std::nullopt;
  return RemoteConfigFile(*folder / name, appID);
}

}  // namespace

RemoteConfig& RemoteConfig::remoteConfig() {
  if (!HostedServices::isConfigured()) {
    std::fprintf(stderr,
                 "HostedServices::configure() must be called before RemoteConfig is used\n");
    std::abort();
  }
  SharedClients& clients = sharedClients();
  std::lock_guard lock(clients.mutex);
  // Built once under the lock from the options as they are at that moment; after `forgetShared()`
  // the next call builds a fresh client.
  if (!clients.current) {
    clients.current =
        new RemoteConfig(HostedServices::options(), foundation::AppContainer::caches());
  }
  return *clients.current;
}

void RemoteConfig::forgetShared() {
  SharedClients& clients = sharedClients();
  std::lock_guard lock(clients.mutex);
  // The old client is kept rather than deleted, because pending callbacks still hold its `this`.
  if (clients.current)
    clients.forgotten.push_back(std::exchange(clients.current, nullptr));
}

// `options_` is initialised before the two files because the files are built from
// `options_.appID`; the member order must keep it that way.
RemoteConfig::RemoteConfig(HostedServices::Options options,
                           std::optional<std::filesystem::path> caches)
    : options_(std::move(options)),
      fetchedFile_(fileIn(caches, "RemoteConfigFetched.json", options_.appID)),
      activeFile_(fileIn(caches, "RemoteConfigActivated.json", options_.appID)) {
  if (!caches) {
    foundation::Console::log(
        "RemoteConfig: the caches folder cannot be made; remote values last for this run only.");
    return;
  }
  fetched_ = fetchedFile_->read();
  active_ = activeFile_->read();
}

void RemoteConfig::setDefaults(foundation::Value::Table defaults) {
  std::lock_guard lock(mutex_);
  defaults_ = std::move(defaults);
}

// A null completion becomes a no-op. The early answers go through `answerLater`, so the completion
// always runs on the callback queue, just as on the network path.
void RemoteConfig::fetch(FetchCompletion completion) {
  if (!completion)
    completion = [](FetchStatus, std::optional<foundation::Error>) {};
  // The endpoint is captured by value and stored in the snapshot, so a later change of endpoint
  // makes `hasFreshFetch` false.
  const std::string endpoint = options_.remoteConfigURL;
  foundation::Result<foundation::URL> url = endpointURL(endpoint);
  if (!url) {
    answerLater([completion, error = url.error()] { completion(FetchStatus::failure, error); });
    return;
  }
  if (hasFreshFetch(endpoint)) {
    answerLater([completion] { completion(FetchStatus::success, std::nullopt); });
    return;
  }
  // Bypasses the local HTTP cache, so only the minimum fetch interval decides reuse.
  net::URLRequest request(*url, net::CachePolicy::reloadIgnoringLocalCacheData);
  std::shared_ptr<net::URLSessionTask> task = net::URLSession::shared().dataTask(
      std::move(request), [this, endpoint, completion](std::optional<foundation::Bytes> data,
                                                       std::optional<net::HTTPURLResponse> response,
                                                       std::optional<foundation::Error> error) {
        // This captures `this` and so relies on clients never being destroyed.
        completeFetch(endpoint, valuesOfAnswer(data, response, error), completion);
      });
  task->resume();
}

void RemoteConfig::activate(ActivateCompletion completion) {
  if (!completion)
    completion = [](bool, std::optional<foundation::Error>) {};
  answerLater([this, completion] { completeActivation(completion); });
}

// Looks up the active values first, then the defaults, then returns an empty value. Fetched but
// not yet activated values are never seen here.
RemoteConfigValue RemoteConfig::configValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (active_) {
    if (const auto found = active_->values.find(key); found != active_->values.end())
      return RemoteConfigValue(found->second);
  }
  if (const auto found = defaults_.find(key); found != defaults_.end())
    return RemoteConfigValue(found->second);
  return RemoteConfigValue();
}

// With the default 43200-second interval, a fetch from the same endpoint 100 s ago is fresh, while
// one 50000 s ago is stale. An interval of 0 is never fresh.
bool RemoteConfig::hasFreshFetch(const std::string& endpoint) const {
  std::lock_guard lock(mutex_);
  if (!fetched_ || fetched_->endpoint != endpoint)
    return false;
  const double age =
      foundation::Date::now().timeIntervalSince1970() - fetched_->fetchDate.timeIntervalSince1970();
  // A fetch stamped in the future (the clock was set back) counts as stale.
  return age >= 0 && age < options_.remoteConfigMinimumFetchInterval;
}

void RemoteConfig::completeFetch(const std::string& endpoint,
                                 foundation::Result<foundation::Value::Table> values,
                                 const FetchCompletion& completion) {
  // A failed fetch leaves the previous `fetched_` untouched.
  if (!values) {
    completion(FetchStatus::failure, values.error());
    return;
  }
  // A success always replaces `fetched_` and stamps the current time, even when the values are
  // unchanged; the file is written from this local copy, outside the lock.
  Snapshot snapshot{std::move(*values), endpoint, foundation::Date::now()};
  {
    std::lock_guard lock(mutex_);
    fetched_ = snapshot;
  }
  // Files are written on the callback queue only, so they land in order.
  if (fetchedFile_) {
    if (foundation::Status written = fetchedFile_->write(snapshot); !written) {
      foundation::Console::log("RemoteConfig: cannot keep the fetched values (" +
                               written.error().localizedDescription + ").");
    }
  }
  completion(FetchStatus::success, std::nullopt);
}

void RemoteConfig::completeActivation(const ActivateCompletion& completion) {
  std::optional<Snapshot> activated;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // Promotes only when `fetched_` compares unequal to `active_`. `changed` reports only a
    // difference in values, so re-activating the same values with a newer stamp reports false.
    if (fetched_ && fetched_ != active_) {
      changed = !active_ || active_->values != fetched_->values;
      active_ = fetched_;
      activated = active_;
    }
  }
  std::optional<foundation::Error> error;
  // A write failure is passed to the completion, but `active_` is already updated in memory.
  if (activated && activeFile_) {
    if (foundation::Status written = activeFile_->write(*activated); !written)
      error = written.error();
  }
  completion(changed, std::move(error));
}

// Posts the answer to the shared session's callback queue, the same queue network completions use.
void RemoteConfig::answerLater(std::function<void()> answer) {
  net::URLSession::shared().callbackQueue().async(std::move(answer));
}

}  // namespace cloud
