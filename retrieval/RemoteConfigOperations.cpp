/*
 * Reads one boolean from the remote configuration into the shared isShareActive flag.
 * setupRemoteConfig registers false as the key's default, starts a fetch and stores the current
 * value at once. The fetch callback activates the fetched values unless an error came back, and
 * the activation callback stores the value again. Each callback captures a shared pointer to this
 * object, so the object must already be owned by a shared_ptr before setupRemoteConfig runs.
 */
#include "retrieval/RemoteConfigOperations.h"

#include <string>

#include "platform/foundation/Console.h"
#include "platform/foundation/Value.h"
#include "retrieval/isShareActive.h"

namespace retrieval {
namespace {

// The one key that is both registered as a default and read back.
const std::string shareKey = "isShareActive";

bool remoteShareFlag() {
  return cloud::RemoteConfig::remoteConfig().configValue(shareKey).boolValue();
}

}  // namespace

void RemoteConfigOperations::setupRemoteConfig() {
  cloud::RemoteConfig::remoteConfig().setDefaults({{shareKey, foundation::Value(false)}});
  cloud::RemoteConfig::remoteConfig().fetch(
      [self = shared_from_this()](cloud::FetchStatus status,
                                  std::optional<foundation::Error> error) {
        self->fetchCompletionHandler(status, std::move(error));
      });
  isShareActive = remoteShareFlag();
}

void RemoteConfigOperations::fetchCompletionHandler(cloud::FetchStatus,
                                                    std::optional<foundation::Error> error) {
  // The fetch status is never looked at; only an error stops the chain, after one console line.
  if (error) {
    foundation::Console::log(error->localizedDescription);
    return;
  }
  cloud::RemoteConfig::remoteConfig().activate(
      [self = shared_from_this()](bool changed, std::optional<foundation::Error> error) {
        self->activateCompletionHandler(changed, std::move(error));
      });
}

void RemoteConfigOperations::activateCompletionHandler(bool, std::optional<foundation::Error>) {
  isShareActive = remoteShareFlag();
}

}  // namespace retrieval
