/*
 * Reads the model named by the container from the main bundle, opens its SQLite store in the
 * Application Support folder, and attaches both to the view context with the object factories
 * registered so far. `loadPersistentStores` builds the store's location and reports the outcome to
 * its completion exactly once, whichever step failed.
 */
#include "platform/coredata/PersistentContainer.h"

#include "platform/coredata/CoreDataError.h"
#include "platform/coredata/ManagedObjectModel.h"
#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"

namespace coredata {

PersistentContainer::PersistentContainer(std::string name)
    : name_(std::move(name)), viewContext_(std::make_shared<ManagedObjectContext>()) {}

void PersistentContainer::loadPersistentStores(const LoadCompletion& completion) {
  PersistentStoreDescription description;
  std::optional<foundation::Error> error;
  // When the folder cannot be had, no model is read and no store is opened; the error names the
  // app container's root instead.
  if (const auto folder = foundation::AppContainer::applicationSupport()) {
    description.url = foundation::URL::fileURL(*folder / (name_ + ".sqlite"));
    if (foundation::Status loaded = load(description); !loaded)
      error = loaded.error();
  } else {
    error = coreDataError(CoreDataErrorCode::fileNoSuchFile,
                          "The Application Support folder could not be made.",
                          {{"NSFilePath", foundation::AppContainer::root().string()}});
  }
  // Reached on both branches, so `completion` runs once; when the folder was missing,
  // `description.url` still holds its default of "/".
  completion(description, error);
}

foundation::Status PersistentContainer::load(const PersistentStoreDescription& description) {
  const auto modelPath = foundation::Bundle::main().path(name_, "");
  if (!modelPath) {
    return coreDataError(
        CoreDataErrorCode::fileNoSuchFile, "The data model " + name_ + " was not found.",
        {{"NSFilePath", (foundation::Bundle::main().resourcePath() / name_).string()}});
  }
  // A missing or malformed model file fails here, before the store file is touched.
  auto model = ManagedObjectModel::fromFile(*modelPath);
  if (!model)
    return model.error();
  // The model is shared because both the store and the context keep it.
  auto shared = std::make_shared<const ManagedObjectModel>(std::move(model).value());
  auto store = PersistentStore::open(description.url.filePath(), shared);
  if (!store)
    return store.error();
  // Reached only when model and store both loaded, so a failed load attaches nothing; factories
  // registered after this call are not part of it.
  viewContext_->attach(std::move(shared), std::move(store).value(), factories_);
  return {};
}

}  // namespace coredata
