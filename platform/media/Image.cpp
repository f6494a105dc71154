/*
 * Constructs and moves Image values; every pixel starts as zero bytes, which in premultiplied ARGB
 * is fully transparent.
 */
#include "platform/media/Image.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace media {

Image::Image(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {
  assert(width >= 0 && height >= 0 && "Image size must not be negative");
}

Image::Image(Image&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
  other.pixels_.clear();
}

Image& Image::operator=(Image&& other) noexcept {
  // Without this check a self-move would clear its own pixels below while keeping its width and
  // height.
  if (this == &other) {
    return *this;
  }
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  pixels_ = std::move(other.pixels_);
  other.pixels_.clear();
  return *this;
}

}  // namespace media
