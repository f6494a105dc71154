#pragma once

#include <cairo.h>

#include <list>
#include <memory>

#include "platform/render/CairoHandles.h"

namespace media {
class Image;
}

namespace render {

// Images scaled down once, with good filtering, to the pixel size they are
// drawn at, and kept while their pixels live: a grid of covers then costs a
// copy a frame instead of a filtered downscale.
class ScaledImageCache {
 public:
  // `pixels` at `width` x `height`; none when memory runs out.
  cairo_surface_t* scaled(const std::shared_ptr<const media::Image>& pixels, int width, int height);

 private:
  struct Entry {
    std::weak_ptr<const media::Image> source;
    const media::Image* key = nullptr;
    int width = 0;
    int height = 0;
    CairoSurfacePtr surface;
  };

  static CairoSurfacePtr scale(const media::Image& pixels, int width, int height);

  std::list<Entry> recent_;  // most recent first
};

}  // namespace render
