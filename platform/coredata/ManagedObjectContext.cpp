/*
 * Tracks pending changes in three lists (inserted, updated and deleted objects) and turns them
 * into one store save. Objects report edits through objectDidChange(). save() validates every
 * pending value and hands the store pointers into the objects' value vectors. On success,
 * didSave() gives out the new primary keys in insert order and empties the lists. Fetches merge
 * the store's rows with objects inserted here, leaving out rows queued for deletion. attach() must
 * run before inserting or fetching, and before saving once there are changes.
 */
#include "platform/coredata/ManagedObjectContext.h"

#include <algorithm>
#include <cassert>

#include "platform/coredata/CoreDataError.h"
#include "platform/foundation/UUID.h"

namespace coredata {
namespace {

// Compares shared pointers, so it matches the same object, not one with equal values.
bool contains(const std::vector<std::shared_ptr<ManagedObject>>& objects,
              const std::shared_ptr<ManagedObject>& object) {
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

foundation::Error notLoaded() {
  return coreDataError(CoreDataErrorCode::persistentStoreNotLoaded,
                       "The context has no persistent store.");
}

}  // namespace

void ManagedObjectContext::attach(std::shared_ptr<const ManagedObjectModel> model,
                                  std::shared_ptr<PersistentStore> store,
                                  std::map<std::string, ObjectFactory> factories) {
  model_ = std::move(model);
  store_ = std::move(store);
  factories_ = std::move(factories);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::makeObject(
    std::shared_ptr<const EntityDescription> entity) {
  // An entity with a registered factory gets an object of its own class; any other entity gets a
  // plain ManagedObject.
  const auto factory = factories_.find(entity->name());
  if (factory != factories_.end())
    return factory->second(std::move(entity), weak_from_this());
  return std::make_shared<ManagedObject>(std::move(entity), weak_from_this());
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(
    const std::string& entityName) {
  assert(model_ && "ManagedObjectContext::insertNewObject before the stores were loaded");
  auto entity = model_ ? model_->entity(entityName) : nullptr;
  assert(entity && "ManagedObjectContext::insertNewObject: the model has no such entity");
  if (!entity)
    return nullptr;
  std::shared_ptr<ManagedObject> object = makeObject(std::move(entity));
  // The temporary identifier is what objectIDURI() shows until didSave() gives the object a
  // primary key.
  object->temporaryIdentifier_ = foundation::UUID().uuidString();
  inserted_.push_back(object);
  return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  assert(object && object->context_.lock().get() == this &&
         "ManagedObjectContext::deleteObject: the object belongs to another context");
  // An object inserted here and not yet saved just leaves the insert list, so the store never
  // hears of it.
  if (contains(inserted_, object)) {
    std::erase(inserted_, object);
    return;
  }
  std::erase(updated_, object);
  // An object without a key has no row to delete. A row already queued, for instance through
  // another object fetched separately, is not queued twice.
  if (object->primaryKey_ && !isPendingDelete(*object->entity_, *object->primaryKey_))
    deleted_.push_back(object);
}

void ManagedObjectContext::objectDidChange(const std::shared_ptr<ManagedObject>& object) {
  // Only saved objects are queued as updates, since an inserted object's values go to the store
  // whole with its insert. Each object is queued once, and a row queued for deletion is never
  // updated.
  if (object->primaryKey_ && !contains(updated_, object) &&
      !isPendingDelete(*object->entity_, *object->primaryKey_))
    updated_.push_back(object);
}

bool ManagedObjectContext::isPendingDelete(const EntityDescription& entity,
                                           std::int64_t primaryKey) const {
  // Matches by entity and primary key rather than by pointer, since separate fetches make separate
  // objects for one row.
  return std::any_of(deleted_.begin(), deleted_.end(), [&](const auto& object) {
    return object->entity_.get() == &entity && object->primaryKey_ == primaryKey;
  });
}

bool ManagedObjectContext::hasChanges() const {
  return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

foundation::Status ManagedObjectContext::validatePending() const {
  // Only inserts and updates are checked, since deleted objects' values are not written.
  for (const auto* objects : {&inserted_, &updated_}) {
    for (const auto& object : *objects) {
      const auto& attributes = object->entity_->attributes();
      for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].accepts(object->values_[i]))
          continue;
        // Stops at the first mismatch. For example, a text value in an integer32 attribute named
        // age gives "The value of age is not of type integer32.", with the attribute and entity
        // names in the user info.
        return coreDataError(CoreDataErrorCode::managedObjectValidation,
                             "The value of " + attributes[i].name + " is not of type " +
                                 std::string(AttributeDescription::nameOf(attributes[i].type)) +
                                 ".",
                             {{"NSValidationErrorKey", attributes[i].name},
                              {"NSValidationErrorObject", object->entity_->name()}});
      }
    }
  }
  return {};
}

foundation::Status ManagedObjectContext::save() {
  if (!hasChanges())
    return {};
  if (!store_)
    return notLoaded();
  if (foundation::Status valid = validatePending(); !valid)
    return valid;
  // The changes hold raw pointers to the entities and to each object's value vector. They stay
  // valid because the three lists keep the objects alive through the store call.
  PersistentStore::Changes changes;
  for (const auto& object : inserted_)
    changes.inserts.push_back({object->entity_.get(), &object->values_});
  for (const auto& object : updated_)
    changes.updates.push_back({object->entity_.get(), *object->primaryKey_, &object->values_});
  for (const auto& object : deleted_)
    changes.deletes.push_back({object->entity_.get(), *object->primaryKey_});
  // didSave() pairs keys with inserted objects by position, so the store must answer one key per
  // insert, in the order of changes.inserts.
  foundation::Result<std::vector<std::int64_t>> newKeys = store_->save(changes);
  if (!newKeys)
    return newKeys.error();
  didSave(*newKeys);
  return {};
}

void ManagedObjectContext::didSave(const std::vector<std::int64_t>& newKeys) {
  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    inserted_[i]->primaryKey_ = newKeys[i];
    inserted_[i]->storeIdentifier_ = store_->identifier();
  }
  for (const auto& object : deleted_) {
    // Deleted objects lose their key and their context, so later edits to them are not reported to
    // this context.
    object->primaryKey_.reset();
    object->context_.reset();
  }
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
}

foundation::Result<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::execute(
    const FetchRequest& request) {
  // The model is checked too, because the fetch needs the entity description.
  if (!store_ || !model_)
    return notLoaded();
  std::shared_ptr<const EntityDescription> entity = model_->entity(request.entityName());
  assert(entity && "FetchRequest: the model has no such entity");
  const auto& predicate = request.predicate();
  // The predicate's key is resolved to a slot once, so inserted objects can be tested by index
  // below.
  const auto predicateIndex =
      entity && predicate ? entity->indexOf(predicate->key()) : std::nullopt;
  assert((!predicate || predicateIndex) && "Predicate: the key is not an attribute of the entity");
  if (!entity || (predicate && !predicateIndex)) {
    // Reached only with asserts off. An unknown entity and a predicate key the entity lacks both
    // give this one error.
    return coreDataError(CoreDataErrorCode::fileReadUnknown,
                         "The fetch request does not fit the model.");
  }

  auto rows = store_->fetch(*entity, predicate);
  if (!rows)
    return rows.error();
  std::vector<std::shared_ptr<ManagedObject>> objects;
  // Room for every row plus every inserted object is an upper bound on the result.
  objects.reserve(rows->size() + inserted_.size());
  for (PersistentStore::Row& row : *rows) {
    if (isPendingDelete(*entity, row.primaryKey))
      continue;
    // Each row becomes a fresh object, so two fetches of one row give two distinct objects, and
    // edits through one are not seen in the other.
    std::shared_ptr<ManagedObject> object = makeObject(entity);
    // The row's values are moved in, since rows is local and not read after this loop.
    object->values_ = std::move(row.values);
    object->primaryKey_ = row.primaryKey;
    object->storeIdentifier_ = store_->identifier();
    objects.push_back(std::move(object));
  }
  for (const auto& object : inserted_) {
    // Inserted objects are matched by entity pointer; fetch and insert both take their entities
    // from model_.
    if (object->entity_ == entity &&
        (!predicate || predicate->evaluate(object->values_[*predicateIndex])))
      objects.push_back(object);
  }
  return objects;
}

}  // namespace coredata
