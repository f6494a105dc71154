#pragma once

#include <cairo.h>

#include <cstddef>
#include <list>
#include <memory>

#include "platform/render/CairoHandles.h"

namespace media {
class Image;
}

namespace ui {
class Image;
}

namespace render {

// Images scaled once, with good filtering, to the pixel size they are drawn
// at, kept by the image's identity and that size while the image lives: a
// grid of covers then costs a copy a frame instead of a decode and a filtered
// downscale. The least recently drawn go first once the kept pixels pass the
// budget.
class ScaledImageCache {
 public:
  // 32 MiB: some fifty grid covers at twice their point size.
  static constexpr std::size_t defaultBudget = std::size_t{32} << 20;

  explicit ScaledImageCache(std::size_t budgetBytes = defaultBudget);

  // `image`, rasterized at `pixelsPerPoint`, at `width` x `height` (see
  // `ui::Image::scaledPixels`); none when the image is not shared (it has no
  // lasting identity), has no pixels, or memory runs out.
  cairo_surface_t* scaled(const ui::Image& image, double pixelsPerPoint, int width, int height);

 private:
  struct Entry {
    std::weak_ptr<const ui::Image> source;
    const ui::Image* key = nullptr;
    double pixelsPerPoint = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<const media::Image> pixels;
    CairoSurfacePtr surface;  // on `pixels`

    std::size_t bytes() const { return static_cast<std::size_t>(width) * height * 4; }
  };

  void forget(std::list<Entry>::iterator entry);

  std::size_t budgetBytes_;
  std::size_t keptBytes_ = 0;
  std::list<Entry> recent_;  // most recent first
};

}  // namespace render
