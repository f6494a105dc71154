#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/EntityDescription.h"
#include "platform/foundation/Value.h"

namespace coredata {

class ManagedObjectContext;

// One object of an entity, read and written by key. Made by a context
// (inserted or fetched), which it tells of every change.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  ManagedObject(std::shared_ptr<const EntityDescription> entity,
                std::weak_ptr<ManagedObjectContext> context);
  virtual ~ManagedObject() = default;
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  const EntityDescription& entity() const { return *entity_; }

  // The value of the attribute `key`, none when it has none. A key that is
  // not an attribute is a programming error, for both.
  const foundation::Value& value(const std::string& key) const;
  void setValue(foundation::Value value, const std::string& key);
  // The value of `key` for a reader that drops the object next: moved out
  // when the caller holds the only reference (a fetched object, unseen by any
  // pending save), else copied.
  foundation::Value takeValue(const std::string& key);

  // "x-coredata://<store identifier>/<Entity>/p<primary key>" once saved,
  // "x-coredata:///<Entity>/t<UUID>" before.
  std::string objectIDURI() const;
  // "<Entity: 0x...> (entity: Entity; id: <uri>; data: {\n    key = value;\n})".
  std::string description() const;

 private:
  friend class ManagedObjectContext;

  std::shared_ptr<const EntityDescription> entity_;
  std::weak_ptr<ManagedObjectContext> context_;
  std::vector<foundation::Value> values_;  // in the entity's attribute order
  std::optional<std::int64_t> primaryKey_;
  std::string storeIdentifier_;
  std::string temporaryIdentifier_;
};

}  // namespace coredata
