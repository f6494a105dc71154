#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/EntityDescription.h"
#include "platform/foundation/Result.h"

namespace coredata {

// The entities a store holds, read from a model file of this form:
//
//   # a comment
//   entity VideoModel
//     attribute commentCount integer16
//     attribute videoName string
//
// Names are letters, digits and "_", not first a digit. SQLite keeps names
// apart only up to letter case, so no two entities, nor two attributes of one
// entity, may differ only in it; names starting "Z_" (the store's own table
// and columns) or "sqlite_" (SQLite's), in any case, are refused. Every
// entity has an attribute. Types are those of `AttributeType`.
class ManagedObjectModel {
 public:
  static foundation::Result<ManagedObjectModel> fromFile(const std::filesystem::path& path);
  // `sourceName` names the text in errors ("CoreData line 3: ...").
  static foundation::Result<ManagedObjectModel> parse(std::string_view text,
                                                      const std::string& sourceName);

  const std::vector<std::shared_ptr<const EntityDescription>>& entities() const {
    return entities_;
  }
  std::shared_ptr<const EntityDescription> entity(const std::string& name) const;
  // Equal for two models whose entities have the same attributes of the same
  // types, whatever their order: what decides if a store fits this model.
  const std::string& versionHash() const { return versionHash_; }
  // The version hash of a model of `entities`.
  static std::string versionHashOf(
      const std::vector<std::shared_ptr<const EntityDescription>>& entities);

 private:
  explicit ManagedObjectModel(std::vector<std::shared_ptr<const EntityDescription>> entities);

  std::vector<std::shared_ptr<const EntityDescription>> entities_;
  std::string versionHash_;
};

}  // namespace coredata
