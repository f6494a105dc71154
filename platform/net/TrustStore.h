#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace net {

// The certificates TLS peers are checked against: the system's trusted roots
// plus the PEM bundle named by the setting `caFile`, which adds to the
// system's roots and never replaces them.
class TrustStore {
 public:
  static TrustStore& shared();

  // The system bundle followed by the `caFile` bundle, read once per `caFile`
  // value; none when `caFile` is not set, or cannot be read, which the console
  // is told (libcurl's defaults, the system's roots, then apply).
  std::shared_ptr<const std::string> bundle();

 private:
  std::mutex mutex_;
  std::string caFile_;
  std::shared_ptr<const std::string> bundle_;
};

}  // namespace net
