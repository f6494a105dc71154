#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectModel.h"
#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/Result.h"

namespace coredata {

// A scratch pad over a store: inserted, changed and deleted objects stay
// pending until `save()` writes them all as one transaction. Use from one
// thread only.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
 public:
  // Makes the object of an entity's managed-object class.
  using ObjectFactory = std::function<std::shared_ptr<ManagedObject>(
      std::shared_ptr<const EntityDescription>, std::weak_ptr<ManagedObjectContext>)>;

  ManagedObjectContext() = default;
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  // A new object of `entityName` to be stored at the next save. An entity the
  // model lacks, or a context without a model, is a programming error.
  std::shared_ptr<ManagedObject> insertNewObject(const std::string& entityName);
  // Removes `object` from the store at the next save (at once, for an object
  // never saved).
  void deleteObject(const std::shared_ptr<ManagedObject>& object);
  bool hasChanges() const;

  // Writes every pending insert, change and delete as one transaction. On
  // failure nothing is written and everything stays pending for the next save.
  foundation::Status save();

  // The store's matching objects, values loaded, in store order, without
  // those deleted here, then the matching objects inserted here.
  foundation::Result<std::vector<std::shared_ptr<ManagedObject>>> execute(
      const FetchRequest& request);

 private:
  friend class PersistentContainer;
  friend class ManagedObject;

  void attach(std::shared_ptr<const ManagedObjectModel> model,
              std::shared_ptr<PersistentStore> store,
              std::map<std::string, ObjectFactory> factories);
  void objectDidChange(const std::shared_ptr<ManagedObject>& object);
  std::shared_ptr<ManagedObject> makeObject(std::shared_ptr<const EntityDescription> entity);
  foundation::Status validatePending() const;
  bool isPendingDelete(const EntityDescription& entity, std::int64_t primaryKey) const;
  void didSave(const std::vector<std::int64_t>& newKeys);

  std::shared_ptr<const ManagedObjectModel> model_;
  std::shared_ptr<PersistentStore> store_;
  std::map<std::string, ObjectFactory> factories_;
  std::vector<std::shared_ptr<ManagedObject>> inserted_;
  std::vector<std::shared_ptr<ManagedObject>> updated_;
  std::vector<std::shared_ptr<ManagedObject>> deleted_;
};

}  // namespace coredata
