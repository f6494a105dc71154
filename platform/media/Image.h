#pragma once

#include <cstdint>
#include <vector>

namespace media {

// A pixel image in Cairo's ARGB32 layout: rows of 32-bit native-endian
// 0xAARRGGBB words with premultiplied alpha, `stride()` bytes apart, so it can
// be handed to Cairo as is. A movable value; share it as
// std::shared_ptr<const Image>.
class Image {
 public:
  // A fully transparent image; width and height must not be negative.
  Image(int width, int height);
  Image(const Image&) = default;
  Image& operator=(const Image&) = default;
  // A moved-from image is 0x0, so its size never promises pixels it lost.
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes from the start of one row to the start of the next.
  int stride() const { return width_ * 4; }

  std::uint8_t* data() { return pixels_.data(); }
  const std::uint8_t* data() const { return pixels_.data(); }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace media
