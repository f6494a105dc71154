/*
 * Blurs a plane of 1- or 4-byte pixels in place by running a box average along every row and then
 * down every column, kPasses times over. Each pass keeps one running sum per channel and slides it
 * by adding the sample that enters and removing the one that leaves, so a pixel costs the same for
 * any radius. Average turns a sum into a byte with a multiply and a shift. Both passes read from a
 * copy, since they overwrite the plane they read.
 */
#include "platform/render/BoxBlur.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {
namespace {

// Fixed-point reciprocal of the box's width, so averaging needs no division.
// 32-bit products keep the loops vectorisable; the rounding error stays
// below a level for any radius the renderer asks for.
struct Average {
  // The factor is 65536 / (2r + 1) rounded to nearest; for r = 1 it is 65537 / 3 = 21845.
  explicit Average(int radius)
      : factor(((1u << 16) + static_cast<std::uint32_t>(radius)) /
               static_cast<std::uint32_t>(2 * radius + 1)) {}
  // Adding half of 65536 rounds to nearest, and the cap keeps a rounded-up factor from passing
  // 255: three 255s at r = 1 sum to 765, and (765 * 21845 + 32768) >> 16 gives 255.
  std::uint8_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>((sum * factor + (1u << 15)) >> 16, 255));
  }
  std::uint32_t factor;
};

template <int Channels>
void blurRows(std::uint8_t* data, int width, int height, int stride, int radius) {
  Average average(radius);
  // The row with its edge pixels repeated radius + 1 times on each side, so
  // the sliding window never leaves it.
  const int margin = radius + 1;
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(width + 2 * margin) * Channels);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int i = 0; i < margin; ++i) {
      std::memcpy(&padded[static_cast<std::size_t>(i) * Channels], row, Channels);
      std::memcpy(&padded[static_cast<std::size_t>(margin + width + i) * Channels],
                  row + (width - 1) * Channels, Channels);
    }
    std::memcpy(&padded[static_cast<std::size_t>(margin) * Channels], row,
                static_cast<std::size_t>(width) * Channels);
    const std::uint8_t* source = padded.data() + static_cast<std::ptrdiff_t>(margin) * Channels;
    std::uint32_t sums[Channels] = {};
    for (int x = -radius; x <= radius; ++x) {
      for (int c = 0; c < Channels; ++c)
        sums[c] += source[x * Channels + c];
    }
    // Output goes to the row while the sums read the padded copy, so writes never feed later sums.
    // After pixel x the window moves to x + 1. At the last pixel it reads source[width + radius],
    // the last padded entry, which is why the margin is radius + 1 rather than radius.
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < Channels; ++c) {
        row[x * Channels + c] = average(sums[c]);
        sums[c] += source[(x + radius + 1) * Channels + c];
        sums[c] -= source[(x - radius) * Channels + c];
      }
    }
  }
}

// Column sums slide down the rows, so every read stays in row order.
template <int Channels>
void blurColumns(std::uint8_t* data, int width, int height, int stride, int radius) {
  Average average(radius);
  std::size_t rowBytes = static_cast<std::size_t>(width) * Channels;
  // The whole plane is copied first because rows are overwritten in place while later rows still
  // need their original values; rowAt clamps the row index so edge rows repeat.
  std::vector<std::uint8_t> source(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(source.data() + y * rowBytes, data + static_cast<std::ptrdiff_t>(y) * stride,
                rowBytes);
  }
  auto rowAt = [&](int y) { return source.data() + std::clamp(y, 0, height - 1) * rowBytes; };
  std::vector<std::uint32_t> sums(rowBytes, 0);
  for (int y = -radius; y <= radius; ++y) {
    const std::uint8_t* row = rowAt(y);
    for (std::size_t i = 0; i < rowBytes; ++i)
      sums[i] += row[i];
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = data + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint8_t* entering = rowAt(y + radius + 1);
    const std::uint8_t* leaving = rowAt(y - radius);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      out[i] = average(sums[i]);
      sums[i] += entering[i];
      sums[i] -= leaving[i];
    }
  }
}

template <int Channels>
void blur(std::uint8_t* data, int width, int height, int stride, int radius) {
  // A radius of zero or less, or an empty plane, leaves the data untouched.
  if (radius <= 0 || width <= 0 || height <= 0)
    return;
  for (int pass = 0; pass < BoxBlur::kPasses; ++pass) {
    blurRows<Channels>(data, width, height, stride, radius);
    blurColumns<Channels>(data, width, height, stride, radius);
  }
}

}  // namespace

void BoxBlur::blurAlpha(std::uint8_t* data, int width, int height, int stride, int radius) {
  blur<1>(data, width, height, stride, radius);
}

void BoxBlur::blurARGB(std::uint8_t* data, int width, int height, int stride, int radius) {
  blur<4>(data, width, height, stride, radius);
}

}  // namespace render
