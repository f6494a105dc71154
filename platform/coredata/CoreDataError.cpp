/*
 * Builds the errors of the Core Data layer in the Cocoa error domain. The enum's numeric value
 * becomes the code, and the description and details pass through unchanged.
 */
#include "platform/coredata/CoreDataError.h"

namespace coredata {

foundation::Error coreDataError(CoreDataErrorCode code, std::string description,
                                foundation::Value::Table userInfo) {
  return foundation::Error{"NSCocoaErrorDomain", static_cast<int>(code), std::move(description),
                           std::move(userInfo)};
}

}  // namespace coredata
