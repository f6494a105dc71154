/*
 * Builds the console forms of an error: a one-line summary and the user-info table.
 */
#include "platform/foundation/Error.h"

namespace foundation {

std::string Error::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription +
         "\"";
}

std::string Error::userInfoDescription() const {
  return Value(userInfo).description();
}

}  // namespace foundation
