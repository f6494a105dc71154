#pragma once

#include <SDL.h>

#include <memory>

namespace desktop {

// Sole owners of SDL objects, so every exit path releases them.
struct SdlDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;

}  // namespace desktop
