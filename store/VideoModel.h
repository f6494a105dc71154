#pragma once

#include <memory>

#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObject.h"

namespace store {

// The managed object of one stored repost (entity "VideoModel"). Its
// attributes are read and written by key; it keeps no state of its own.
class VideoModel : public coredata::ManagedObject {
 public:
  VideoModel(std::shared_ptr<const coredata::EntityDescription> entity,
             std::weak_ptr<coredata::ManagedObjectContext> context);

  static coredata::FetchRequest fetchRequest();
};

}  // namespace store
