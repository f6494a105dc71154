#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace retrieval {

// The file URL of `name` inside Documents. None when there is no Documents
// folder, or when `name` is not a single path component (empty, ".", ".." or
// holding "/"), so a stored name can never point outside the folder.
std::optional<foundation::URL> documentsFileURL(const std::string& name);

}  // namespace retrieval
