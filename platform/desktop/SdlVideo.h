#pragma once

#include <memory>

#include "platform/foundation/Result.h"

namespace desktop {

// SDL's video and event subsystems, initialised for as long as this lives.
// Refused when there is no display, unless $SDL_VIDEODRIVER names a driver
// (the offscreen one draws without a display).
class SdlVideo {
 public:
  static foundation::Result<std::unique_ptr<SdlVideo>> start();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

 private:
  SdlVideo() = default;
};

}  // namespace desktop
