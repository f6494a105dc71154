#include "platform/media/Image.h"

#include <cassert>
#include <cstddef>

namespace media {

Image::Image(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {
  assert(width >= 0 && height >= 0 && "Image size must not be negative");
}

}  // namespace media
