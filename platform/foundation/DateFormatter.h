#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace foundation {

// Dates to and from text by a fixed pattern in the device's time zone (`TZ`).
// Patterns are made of "yyyy", "MM", "dd", "HH", "mm", "ss" and literal
// characters. Parsing is strict: each field has exactly its digits, the
// literals match, nothing follows, and the date exists.
class DateFormatter {
 public:
  explicit DateFormatter(std::string pattern);

  std::optional<Date> date(std::string_view text) const;
  std::string string(Date date) const;

 private:
  std::string pattern_;
};

}  // namespace foundation
