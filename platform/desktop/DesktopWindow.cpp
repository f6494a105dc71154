#include "platform/desktop/DesktopWindow.h"

#include <cmath>

#include "platform/desktop/SdlError.h"
#include "platform/ui/Window.h"

namespace desktop {

foundation::Result<std::unique_ptr<DesktopWindow>> DesktopWindow::open(ui::Size size,
                                                                       double pixelsPerPoint) {
  const int width = static_cast<int>(std::lround(size.width * pixelsPerPoint));
  const int height = static_cast<int>(std::lround(size.height * pixelsPerPoint));
  SdlWindowPtr window(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, SDL_WINDOW_SHOWN));
  if (!window)
    return SdlError::make("Cannot open the window");
  // Frames are drawn by Cairo on the CPU; the software renderer only copies
  // them to the window, and the run loop paces the frames itself.
  SdlRendererPtr renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer)
    return SdlError::make("Cannot make the window's renderer");
  SdlTexturePtr texture(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!texture)
    return SdlError::make("Cannot make the window's texture");
  return std::unique_ptr<DesktopWindow>(new DesktopWindow(
      std::move(window), std::move(renderer), std::move(texture), pixelsPerPoint, width, height));
}

DesktopWindow::DesktopWindow(SdlWindowPtr window, SdlRendererPtr renderer, SdlTexturePtr texture,
                             double pixelsPerPoint, int pixelWidth, int pixelHeight)
    : window_(std::move(window)),
      renderer_(std::move(renderer)),
      texture_(std::move(texture)),
      pixelsPerPoint_(pixelsPerPoint),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight) {}

foundation::Status DesktopWindow::draw(const ui::Window& window) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0)
    return SdlError::make("Cannot draw into the window's texture");
  foundation::Status drawn = windowRenderer_.render(
      window,
      render::PixelBuffer{static_cast<std::uint8_t*>(pixels), pixelWidth_, pixelHeight_, pitch},
      pixelsPerPoint_);
  SDL_UnlockTexture(texture_.get());
  return drawn;
}

void DesktopWindow::present() {
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  SDL_RenderPresent(renderer_.get());
}

}  // namespace desktop
