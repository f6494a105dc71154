#include "platform/desktop/DesktopWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/SdlError.h"
#include "platform/ui/Window.h"

namespace desktop {
namespace {

// Cairo's ARGB32 in native order, which these formats read as they are.
bool takesCairoPixels(const SDL_Surface& surface) {
  return surface.format->format == SDL_PIXELFORMAT_ARGB8888 ||
         surface.format->format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

foundation::Result<std::unique_ptr<DesktopWindow>> DesktopWindow::open(ui::Size size,
                                                                       double pixelsPerPoint) {
  const int width = static_cast<int>(std::lround(size.width * pixelsPerPoint));
  const int height = static_cast<int>(std::lround(size.height * pixelsPerPoint));
  // Frames are drawn on the CPU: the window's surface should be plain
  // memory put on screen as it is (XShm on X11), not a texture that a GL
  // driver, in software on most machines here, copies again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SdlWindowPtr window(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, SDL_WINDOW_SHOWN));
  if (!window)
    return SdlError::make("Cannot open the window");
  if (SDL_GetWindowSurface(window.get()) == nullptr)
    return SdlError::make("Cannot get the window's surface");
  return std::unique_ptr<DesktopWindow>(
      new DesktopWindow(std::move(window), pixelsPerPoint, width, height));
}

DesktopWindow::DesktopWindow(SdlWindowPtr window, double pixelsPerPoint, int pixelWidth,
                             int pixelHeight)
    : window_(std::move(window)),
      pixelsPerPoint_(pixelsPerPoint),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight) {}

SDL_Surface* DesktopWindow::currentSurface() {
  // SDL makes a new surface after a resize; the old pixels are gone.
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface != surface_) {
    surface_ = surface;
    windowRenderer_.forgetLastFrame();
    damage_.clear();
    if (surface != nullptr) {
      // Past the phone screen, if the window was made larger, stays black.
      SDL_FillRect(surface, nullptr, 0);
      damage_.push_back({0, 0, surface->w, surface->h});
    }
  }
  return surface;
}

foundation::Status DesktopWindow::draw(const ui::Window& window) {
  SDL_Surface* surface = currentSurface();
  if (surface == nullptr)
    return SdlError::make("Cannot get the window's surface");
  const int width = std::min(pixelWidth_, surface->w);
  const int height = std::min(pixelHeight_, surface->h);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
    return SdlError::make("Cannot draw into the window's surface");
  const bool direct = takesCairoPixels(*surface);
  render::PixelBuffer target{static_cast<std::uint8_t*>(surface->pixels), width, height,
                             surface->pitch};
  if (!direct) {
    staging_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    target = {reinterpret_cast<std::uint8_t*>(staging_.data()), width, height, width * 4};
  }
  auto drawn = windowRenderer_.renderChanges(window, target, pixelsPerPoint_);
  if (drawn && !direct) {
    const int bytes = surface->format->BytesPerPixel;
    for (const render::PixelRect& rect : *drawn) {
      SDL_ConvertPixels(
          rect.width, rect.height, SDL_PIXELFORMAT_ARGB8888,
          target.data + rect.y * target.stride + rect.x * 4, target.stride, surface->format->format,
          static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch + rect.x * bytes,
          surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
  if (!drawn)
    return drawn.error();
  addDamage(*drawn);
  return {};
}

void DesktopWindow::addDamage(const std::vector<render::PixelRect>& rects) {
  for (const render::PixelRect& rect : rects)
    damage_.push_back({rect.x, rect.y, rect.width, rect.height});
}

void DesktopWindow::present() {
  if (damage_.empty())
    return;
  SDL_UpdateWindowSurfaceRects(window_.get(), damage_.data(), static_cast<int>(damage_.size()));
  damage_.clear();
}

}  // namespace desktop
