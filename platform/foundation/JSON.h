#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace foundation {

// JSON with the platform's reading rules: the top level must be an object or
// an array; integers that fit in 64 signed bits are `integer`, every other
// number is `real`; nesting deeper than `maxDepth` is a parse error.
class JSON {
 public:
  static constexpr int maxDepth = 512;

  static Result<Value> parse(std::string_view text);
  static Result<Value> parse(const Bytes& bytes);
  // Texts, numbers, Booleans, none (null), lists and tables; bytes, URLs and
  // dates are written as texts (base64, absolute string, description).
  static std::string serialize(const Value& value);
};

}  // namespace foundation
