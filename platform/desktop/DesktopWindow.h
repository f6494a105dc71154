#pragma once

#include <memory>

#include "platform/desktop/SdlHandles.h"
#include "platform/foundation/Result.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Window;
}

namespace desktop {

// One SDL window showing one phone screen: `size` points at `pixelsPerPoint`
// pixels a point, titled "Reclip". `draw` renders the ui window into an
// ARGB8888 streaming texture (Cairo's pixels as they are); `present` shows
// it. Needs `SdlVideo` for its whole life.
class DesktopWindow {
 public:
  static constexpr const char* kTitle = "Reclip";

  static foundation::Result<std::unique_ptr<DesktopWindow>> open(ui::Size size,
                                                                 double pixelsPerPoint);

  // Renders `window` as it looks now, for the next `present`.
  foundation::Status draw(const ui::Window& window);
  // Shows the last frame drawn; the display server's part of a frame.
  void present();

  double pixelsPerPoint() const { return pixelsPerPoint_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  Uint32 windowID() const { return SDL_GetWindowID(window_.get()); }

 private:
  DesktopWindow(SdlWindowPtr window, SdlRendererPtr renderer, SdlTexturePtr texture,
                double pixelsPerPoint, int pixelWidth, int pixelHeight);

  SdlWindowPtr window_;
  SdlRendererPtr renderer_;
  SdlTexturePtr texture_;
  render::WindowRenderer windowRenderer_;
  double pixelsPerPoint_;
  int pixelWidth_;
  int pixelHeight_;
};

}  // namespace desktop
