#pragma once

#include <memory>
#include <optional>

#include "platform/cloud/RemoteConfig.h"
#include "platform/foundation/Error.h"

namespace retrieval {

// Fills `isShareActive` from the remote configuration. Made once at launch and
// held by shared pointer: the client's callbacks keep it alive until the
// activation is done.
class RemoteConfigOperations : public std::enable_shared_from_this<RemoteConfigOperations> {
 public:
  // Main thread, at launch: registers the default, starts a fetch and at once
  // stores the value the client holds now, never waiting for the network.
  void setupRemoteConfig();
  // On a fetched answer, activates it; a failure is logged and stops here.
  void fetchCompletionHandler(cloud::FetchStatus status, std::optional<foundation::Error> error);
  // Stores the activated value, whatever the activation reported.
  void activateCompletionHandler(bool changed, std::optional<foundation::Error> error);
};

}  // namespace retrieval
