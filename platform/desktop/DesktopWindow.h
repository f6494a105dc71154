#pragma once

#include <memory>
#include <vector>

#include "platform/desktop/SdlHandles.h"
#include "platform/foundation/Result.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Window;
}

namespace desktop {

// One SDL window showing one phone screen: `size` points at `pixelsPerPoint`
// pixels a point, titled "Reclip". Frames are drawn by Cairo on the CPU
// straight into the window's surface, only where the ui window changed, and
// shown by SDL's plain framebuffer path (shared memory on X11), with no GPU
// texture between. Needs `SdlVideo` for its whole life.
class DesktopWindow {
 public:
  static constexpr const char* kTitle = "Reclip";

  static foundation::Result<std::unique_ptr<DesktopWindow>> open(ui::Size size,
                                                                 double pixelsPerPoint);

  // Renders what changed in `window` since the last frame, for the next
  // `present`.
  foundation::Status draw(const ui::Window& window);
  // Shows what the draws since the last present changed; the display
  // server's part of a frame.
  void present();

  double pixelsPerPoint() const { return pixelsPerPoint_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  Uint32 windowID() const { return SDL_GetWindowID(window_.get()); }

 private:
  DesktopWindow(SdlWindowPtr window, double pixelsPerPoint, int pixelWidth, int pixelHeight);

  // The window's surface, drawn anew in full when SDL made a new one.
  SDL_Surface* currentSurface();
  void addDamage(const std::vector<render::PixelRect>& rects);

  SdlWindowPtr window_;
  render::WindowRenderer windowRenderer_;
  double pixelsPerPoint_;
  int pixelWidth_;
  int pixelHeight_;
  SDL_Surface* surface_ = nullptr;  // the window's, while it stays valid
  // Cairo's pixels, for a surface of another format, converted on the way.
  std::vector<std::uint32_t> staging_;
  std::vector<SDL_Rect> damage_;
};

}  // namespace desktop
