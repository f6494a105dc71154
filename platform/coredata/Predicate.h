#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace coredata {

// An equality test of one attribute, made from the format "<key> = %@" (or
// "<key> == %@") and its one argument: exact and case-sensitive. The argument
// is always bound as an SQL parameter, never written into the SQL text.
class Predicate {
 public:
  // A format of another shape or an argument count other than one is a
  // programming error.
  Predicate(const std::string& format, std::vector<foundation::Value> arguments);

  const std::string& key() const { return key_; }
  const foundation::Value& value() const { return value_; }

  bool evaluate(const foundation::Value& attributeValue) const { return attributeValue == value_; }

 private:
  std::string key_;
  foundation::Value value_;
};

}  // namespace coredata
