#pragma once

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace store {

// The URL `value` holds; for anything else (none, text, numbers, bytes) the
// fallback web address of the setting `fallbackURL`. Text is never converted.
foundation::URL urlValue(const foundation::Value& value);

}  // namespace store
