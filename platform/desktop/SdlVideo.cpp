#include "platform/desktop/SdlVideo.h"

#include <SDL.h>

#include "platform/desktop/SdlError.h"

namespace desktop {

foundation::Result<std::unique_ptr<SdlVideo>> SdlVideo::start() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // No display server: the offscreen driver still gives a window to draw in.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      return SdlError::make("Cannot start SDL video");
  }
  return std::unique_ptr<SdlVideo>(new SdlVideo());
}

SdlVideo::~SdlVideo() {
  SDL_Quit();
}

}  // namespace desktop
