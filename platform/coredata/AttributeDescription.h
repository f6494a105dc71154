#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace coredata {

enum class AttributeType {
  integer16,
  integer32,
  integer64,
  double_,
  boolean,
  string,
  binary,
  uri,
  date
};

// One attribute of an entity: its name and the type of the values it stores.
struct AttributeDescription {
  std::string name;
  AttributeType type = AttributeType::string;

  // The model file's spelling of a type ("integer16", "uri", ...).
  static std::optional<AttributeType> typeNamed(std::string_view name);
  static std::string_view nameOf(AttributeType type);

  // Whether a value of `value`'s kind may be stored here; none always may.
  bool accepts(const foundation::Value& value) const;
};

}  // namespace coredata
