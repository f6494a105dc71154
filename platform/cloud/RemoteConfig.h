#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/HostedServices.h"
#include "platform/cloud/RemoteConfigFile.h"
#include "platform/cloud/RemoteConfigValue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace cloud {

enum class FetchStatus { success, failure };

// The remote-configuration client. The app registers defaults, fetches the
// endpoint's key-value object and activates it; until a fetched value is
// activated a key reads as its default. Fetched and activated values are kept
// in the container's Library/Caches, so a launch starts from the values last
// activated and a fetch within the minimum interval is answered from the
// cache. Each callback (which may be empty) runs once, on the URL session's
// callback queue. Safe to use from any thread.
class RemoteConfig {
 public:
  static constexpr const char* errorDomain = "RemoteConfigErrorDomain";
  enum ErrorCode : int {
    noEndpoint = 8001,
    invalidEndpoint = 8002,
    transportFailed = 8003,
    badStatus = 8004,
    notAnObject = 8005,
  };

  using FetchCompletion = std::function<void(FetchStatus, std::optional<foundation::Error>)>;
  using ActivateCompletion = std::function<void(bool changed, std::optional<foundation::Error>)>;

  // The shared client; using it before `HostedServices::configure()` is a
  // programming error.
  static RemoteConfig& remoteConfig();
  // The next `remoteConfig()` makes a new client from the configuration and
  // container current then, as at a new launch.
  static void forgetShared();

  void setDefaults(foundation::Value::Table defaults);
  void fetch(FetchCompletion completion);
  // Makes the last fetched values the ones `configValue` gives; `changed`
  // tells whether any value differs from those active before.
  void activate(ActivateCompletion completion);
  // The activated value of `key`, else its default, else none.
  RemoteConfigValue configValue(const std::string& key) const;

 private:
  using Snapshot = RemoteConfigFile::Snapshot;

  RemoteConfig(HostedServices::Options options, std::optional<std::filesystem::path> caches);
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  bool hasFreshFetch(const std::string& endpoint) const;
  void completeFetch(const std::string& endpoint,
                     foundation::Result<foundation::Value::Table> values,
                     const FetchCompletion& completion);
  void completeActivation(const ActivateCompletion& completion);
  static void answerLater(std::function<void()> answer);

  const HostedServices::Options options_;
  // None when the caches folder cannot be made: values then last for the run.
  const std::optional<RemoteConfigFile> fetchedFile_;
  const std::optional<RemoteConfigFile> activeFile_;

  mutable std::mutex mutex_;
  foundation::Value::Table defaults_;
  std::optional<Snapshot> fetched_;
  std::optional<Snapshot> active_;
};

}  // namespace cloud
