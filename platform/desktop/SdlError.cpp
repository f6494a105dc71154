/*
 * Makes a code-1 error from the failed step's name and SDL's last error text.
 */
#include "platform/desktop/SdlError.h"

#include <SDL.h>

namespace desktop {

foundation::Error SdlError::make(const std::string& what) {
  return foundation::Error{domain, 1, what + ": " + SDL_GetError(), {}};
}

}  // namespace desktop
