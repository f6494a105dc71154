/*
 * Test fixture helpers that render a view tree into an owned ARGB frame and read pixels back.
 * Frame supplies the raw buffer to the renderer and unpremultiplies on read; Pixel compares
 * against ui::Color and computes sRGB luminance, which contrastRatio combines.
 */
#include "tests/support/render/RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rendertest {

bool Pixel::near(ui::Color color, int tolerance) const {
  auto close = [&](int value, double component) {
    // A component of 0.5 becomes lround(127.5), 128, before the tolerance check.
    return std::abs(value - static_cast<int>(std::lround(component * 255))) <= tolerance;
  };
  return close(red, color.red) && close(green, color.green) && close(blue, color.blue) &&
         close(alpha, color.alpha);
}

double Pixel::relativeLuminance() const {
  auto linear = [](int value) {
    const double c = value / 255.0;
    // The sRGB transfer curve is undone before weighting the channels.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrastRatio(const Pixel& one, const Pixel& other) {
  const double a = one.relativeLuminance();
  const double b = other.relativeLuminance();
  // The 0.05 offset keeps the ratio finite; white on black gives 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Frame::Frame(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

render::PixelBuffer Frame::buffer() {
  // One uint32 per pixel, so each row is width * 4 bytes.
  return {reinterpret_cast<std::uint8_t*>(pixels_.data()), width_, height_, width_ * 4};
}

Pixel Frame::at(int x, int y) const {
  EXPECT_TRUE(x >= 0 && y >= 0 && x < width_ && y < height_) << "pixel " << x << "," << y;
  std::uint32_t argb = pixels_[static_cast<std::size_t>(y) * width_ + x];
  int alpha = static_cast<int>(argb >> 24);
  auto unpremultiplied = [&](int shift) {
    int value = static_cast<int>((argb >> shift) & 0xff);
    // Adding alpha / 2 rounds: value 64 at alpha 128 gives (16320 + 64) / 128 = 128; a fully
    // transparent pixel reads as 0.
    return alpha == 0 ? 0 : (value * 255 + alpha / 2) / alpha;
  };
  return {unpremultiplied(16), unpremultiplied(8), unpremultiplied(0), alpha};
}

Frame RenderTest::render(const ui::View& root, double scale) {
  // The size is rounded, so 390 points at scale 2 gives 780 pixels.
  Frame frame(static_cast<int>(std::lround(root.frame().width() * scale)),
              static_cast<int>(std::lround(root.frame().height() * scale)));
  EXPECT_TRUE(renderer_.render(root, frame.buffer(), scale));
  return frame;
}

std::shared_ptr<ui::View> RenderTest::whiteRoot(double width, double height) {
  return box({0, 0, width, height}, ui::Color::white());
}

std::shared_ptr<ui::View> RenderTest::box(ui::Rect frame, std::optional<ui::Color> background) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(background);
  return view;
}

}  // namespace rendertest
