#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/AttributeDescription.h"

namespace coredata {

// One entity of a model: its name and its attributes in the model file's order.
class EntityDescription {
 public:
  EntityDescription(std::string name, std::vector<AttributeDescription> attributes);

  const std::string& name() const { return name_; }
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  // The position of the attribute called `key`, none when there is none.
  std::optional<std::size_t> indexOf(const std::string& key) const;

 private:
  std::string name_;
  std::vector<AttributeDescription> attributes_;
};

}  // namespace coredata
