/*
 * Forwards construction to the base managed object and builds fetch requests for the "VideoModel"
 * entity, the name the store registers.
 */
#include "store/VideoModel.h"

namespace store {

VideoModel::VideoModel(std::shared_ptr<const coredata::EntityDescription> entity,
                       std::weak_ptr<coredata::ManagedObjectContext> context)
    : ManagedObject(std::move(entity), std::move(context)) {}

coredata::FetchRequest VideoModel::fetchRequest() {
  return coredata::FetchRequest("VideoModel");
}

}  // namespace store
