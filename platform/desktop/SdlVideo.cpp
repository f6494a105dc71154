#include "platform/desktop/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/desktop/SdlError.h"

namespace desktop {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Somewhere to show a window: a display server named in the environment, or
// a video driver asked for by name.
bool hasDisplay() {
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER");
}

}  // namespace

foundation::Result<std::unique_ptr<SdlVideo>> SdlVideo::start() {
  // Without this check SDL would try every driver and leave only a Wayland
  // complaint about XDG_RUNTIME_DIR on the console.
  if (!hasDisplay())
    return foundation::Error{SdlError::domain,
                             2,
                             "No display to open a window on: DISPLAY and WAYLAND_DISPLAY are "
                             "unset (RECLIP_HEADLESS=1 runs without a window)",
                             {}};
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return SdlError::make("Cannot start SDL video");
  return std::unique_ptr<SdlVideo>(new SdlVideo());
}

SdlVideo::~SdlVideo() {
  SDL_Quit();
}

}  // namespace desktop
