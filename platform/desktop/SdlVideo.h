#pragma once

#include <memory>

#include "platform/foundation/Result.h"

namespace desktop {

// SDL's video and event subsystems, initialised for as long as this lives.
// Without a display SDL falls back to its offscreen driver.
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
