#pragma once

#include <string_view>

#include "platform/foundation/Date.h"

namespace store {

// `text` read with the pattern "MM/dd/yyyy" in the device's time zone (the
// start of that day); the current date and time when it does not parse.
foundation::Date dateFromString(std::string_view text);

}  // namespace store
