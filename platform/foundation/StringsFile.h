#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace foundation {

// The ".strings" format of localized texts: `"key" = "value";` entries with
// the escapes \" \\ \n \t \r \UXXXX, and /* */ and // comments. Either the
// whole text is read or it is an error naming the line.
class StringsFile {
 public:
  static Result<std::map<std::string, std::string>> parse(std::string_view text);
};

}  // namespace foundation
