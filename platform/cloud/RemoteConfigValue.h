#pragma once

#include "platform/foundation/Value.h"

namespace cloud {

// One configured value of the remote configuration, read the way hosted
// clients read it. A key that is neither activated nor defaulted holds none.
class RemoteConfigValue {
 public:
  explicit RemoteConfigValue(foundation::Value value = {}) : value_(std::move(value)) {}

  const foundation::Value& value() const { return value_; }
  // True for a JSON true, a non-zero number, or the texts "true", "yes", "on"
  // and "1" in any letter case; false for everything else.
  bool boolValue() const;

 private:
  foundation::Value value_;
};

}  // namespace cloud
