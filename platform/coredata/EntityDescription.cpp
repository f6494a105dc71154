/*
 * Holds an entity's name and attributes. indexOf() finds an attribute by exact, case-sensitive
 * name with a linear scan, and its position is the slot each object keeps that attribute's value
 * in.
 */
#include "platform/coredata/EntityDescription.h"

namespace coredata {

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {}

std::optional<std::size_t> EntityDescription::indexOf(const std::string& key) const {
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    if (attributes_[i].name == key)
      return i;
  }
  return std::nullopt;
}

}  // namespace coredata
