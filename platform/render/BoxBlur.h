#pragma once

#include <cstdint>

namespace render {

// Blurs pixel planes in place with repeated box passes, horizontal then
// vertical; three passes of radius r approximate a Gaussian of deviation r.
// Pixels past the edges repeat the edge. Premultiplied colour stays valid,
// since every channel is averaged alike.
class BoxBlur {
 public:
  static constexpr int kPasses = 3;

  // One byte a pixel (an A8 mask).
  static void blurAlpha(std::uint8_t* data, int width, int height, int stride, int radius);
  // Four bytes a pixel (ARGB32, premultiplied).
  static void blurARGB(std::uint8_t* data, int width, int height, int stride, int radius);
};

}  // namespace render
