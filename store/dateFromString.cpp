/*
 * Parses date text with one fixed pattern and substitutes the current time when parsing fails.
 */
#include "store/dateFromString.h"

#include "platform/foundation/DateFormatter.h"

namespace store {

foundation::Date dateFromString(std::string_view text) {
  const foundation::DateFormatter formatter("MM/dd/yyyy");
  return formatter.date(text).value_or(foundation::Date::now());
}

}  // namespace store
