#pragma once

#include <string>

#include "platform/foundation/URL.h"

namespace coredata {

// Where a container keeps a store and of what kind.
struct PersistentStoreDescription {
  std::string type = "SQLite";
  foundation::URL url = foundation::URL::fileURL("/");
};

}  // namespace coredata
