#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace desktop {

// SDL's last error as a platform error, `what` naming the step that failed.
class SdlError {
 public:
  static constexpr const char* domain = "SDLErrorDomain";
  static foundation::Error make(const std::string& what);
};

}  // namespace desktop
