#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace coredata {

// Codes of the errors this layer reports, all in "NSCocoaErrorDomain", as the
// platform numbers them.
enum class CoreDataErrorCode {
  fileNoSuchFile = 4,
  fileReadUnknown = 256,
  fileReadCorruptFile = 259,
  managedObjectValidation = 1550,
  persistentStoreSave = 134030,
  persistentStoreNotLoaded = 134060,
  persistentStoreIncompatibleVersionHash = 134100,
  migration = 134110,
};

foundation::Error coreDataError(CoreDataErrorCode code, std::string description,
                                foundation::Value::Table userInfo = {});

}  // namespace coredata
