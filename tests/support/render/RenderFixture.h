#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/PixelBuffer.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace rendertest {

// A pixel read back, not premultiplied, components 0–255.
struct Pixel {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 0;

  bool operator==(const Pixel&) const = default;
  // Whether every component is within `tolerance` of `color`'s.
  bool near(ui::Color color, int tolerance = 3) const;
  int luminance() const { return (red + green + blue) / 3; }
  // The sRGB relative luminance, 0 for black to 1 for white, as contrast
  // ratios are worked out.
  double relativeLuminance() const;
};

// The luminance contrast of two pixels, from 1 (the same) to 21 (black on white).
double contrastRatio(const Pixel& one, const Pixel& other);

// Pixels a tree was rendered into, owned here.
class Frame {
 public:
  Frame(int width, int height);

  render::PixelBuffer buffer();
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

class RenderTest : public ::testing::Test {
 protected:
  // Renders `root` into a frame of its size at `scale`.
  Frame render(const ui::View& root, double scale = 1);
  // A white root view of the given size in points.
  static std::shared_ptr<ui::View> whiteRoot(double width, double height);
  static std::shared_ptr<ui::View> box(ui::Rect frame, std::optional<ui::Color> background);

  render::WindowRenderer renderer_;
};

}  // namespace rendertest
