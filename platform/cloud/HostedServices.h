#pragma once

#include <string>

namespace cloud {

// The hosted-services bootstrap: reads the project's identifiers from the
// resource `HostedServices.json` and the remote-configuration settings, once,
// at launch. Every client of the hosted services needs it done first.
class HostedServices {
 public:
  static constexpr double defaultMinimumFetchInterval = 43200;

  struct Options {
    std::string projectID;
    std::string appID;
    // The remote configuration endpoint; empty when none is configured.
    std::string remoteConfigURL;
    // Seconds a successful fetch is reused before the endpoint is asked again.
    double remoteConfigMinimumFetchInterval = defaultMinimumFetchInterval;
  };

  // Call once, before any client is used; a second call is a programming error.
  static void configure();
  static bool isConfigured();
  // Forgets the configuration so that `configure()` may run again, as at a
  // new launch (test cases that each launch the app in one process).
  static void forgetConfiguration();
  // The options read by `configure()`; calling it before is a programming error.
  static const Options& options();
};

}  // namespace cloud
