#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace foundation {

// A failure as the platform reports it: a domain, a code, a text a user can
// read, and a table of further details for the console.
struct Error {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
  Value::Table userInfo;

  // "Error Domain=<domain> Code=<code> \"<localizedDescription>\"", the form
  // console lines print for an error.
  std::string description() const;
  // The user-info table as printed on the console ("{\n    key = value;\n}").
  std::string userInfoDescription() const;
};

}  // namespace foundation
