#pragma once

#include <optional>

#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"

namespace screens {

// The video platform's home page, from the setting `platformHomeURL`; none
// when that text is not a URL. Made at first use.
const std::optional<foundation::URL>& platformHomeURL();

// The standard user defaults.
foundation::UserDefaults& defaults();

}  // namespace screens
