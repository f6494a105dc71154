#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/PersistentStoreDescription.h"
#include "platform/foundation/Error.h"

namespace coredata {

// The model `<name>` from the main bundle's resources and its SQLite store
// `<name>.sqlite` in the app container's Application Support folder, with
// one context for the main thread.
class PersistentContainer {
 public:
  using LoadCompletion = std::function<void(const PersistentStoreDescription&,
                                            const std::optional<foundation::Error>&)>;

  explicit PersistentContainer(std::string name);

  const std::string& name() const { return name_; }

  // Objects of `entityName` will be made as `T`, which takes the entity and
  // the context like `ManagedObject`. Call before loading the stores.
  template <typename T>
  void setManagedObjectClass(const std::string& entityName) {
    factories_[entityName] = [](std::shared_ptr<const EntityDescription> entity,
                                std::weak_ptr<ManagedObjectContext> context) {
      return std::make_shared<T>(std::move(entity), std::move(context));
    };
  }

  // Reads the model and opens the store, then calls `completion` once, with
  // an error when either failed (the store file is then left as it was).
  void loadPersistentStores(const LoadCompletion& completion);

  ManagedObjectContext& viewContext() { return *viewContext_; }

 private:
  foundation::Status load(const PersistentStoreDescription& description);

  std::string name_;
  std::map<std::string, ManagedObjectContext::ObjectFactory> factories_;
  std::shared_ptr<ManagedObjectContext> viewContext_;
};

}  // namespace coredata
