#pragma once

#include <cstdint>

namespace render {

// Pixels the caller owns (an SDL streaming texture, an image): ARGB32
// premultiplied in native byte order, Cairo's format, `stride` bytes a row.
struct PixelBuffer {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// A rectangle of whole pixels of a buffer.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

}  // namespace render
