#include "platform/render/BackdropBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/render/BoxBlur.h"
#include "platform/render/PixelBuffer.h"
#include "platform/ui/Color.h"

namespace render {
namespace {

// The blur's spread, in points: about the deviation of the platform's.
constexpr double kBlurDeviation = 12;
// Points a pixel of the blurred copy covers, each way: a quarter of the
// deviation, fine enough that the blur hides the blocks.
constexpr double kSamplePoints = 4;

ui::Color tint(ui::BlurEffectStyle style) {
  switch (style) {
    case ui::BlurEffectStyle::dark:
      return {0.11, 0.11, 0.11, 0.73};
    case ui::BlurEffectStyle::light:
      return {1, 1, 1, 0.3};
    case ui::BlurEffectStyle::regular:
      return {0.97, 0.97, 0.97, 0.6};
  }
  return {};
}

// Averages each block of `factor` x `factor` pixels (fewer at the far edges)
// into one pixel of `out`. Channels are summed two at a time in the 16-bit
// halves of a word, which hold the sum of up to 257 pixels.
void downsample(const std::uint8_t* source, int sourceStride, PixelRect rect, int factor,
                std::uint8_t* out, int outWidth, int outHeight, int outStride) {
  std::vector<std::uint32_t> blueRed(static_cast<std::size_t>(outWidth));
  std::vector<std::uint32_t> greenAlpha(static_cast<std::size_t>(outWidth));
  for (int oy = 0; oy < outHeight; ++oy) {
    std::fill(blueRed.begin(), blueRed.end(), 0);
    std::fill(greenAlpha.begin(), greenAlpha.end(), 0);
    int rowsStart = oy * factor;
    int rows = std::min(factor, rect.height - rowsStart);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = source +
                                static_cast<std::ptrdiff_t>(rect.y + rowsStart + r) * sourceStride +
                                static_cast<std::ptrdiff_t>(rect.x) * 4;
      for (int ox = 0; ox < outWidth; ++ox) {
        int start = ox * factor;
        int end = std::min(start + factor, rect.width);
        std::uint32_t sumBR = 0;
        std::uint32_t sumGA = 0;
        for (int x = start; x < end; ++x) {
          std::uint32_t pixel;
          std::memcpy(&pixel, row + x * 4, sizeof pixel);
          sumBR += pixel & 0x00ff00ffu;
          sumGA += (pixel >> 8) & 0x00ff00ffu;
        }
        blueRed[ox] += sumBR;
        greenAlpha[ox] += sumGA;
      }
    }
    std::uint8_t* outRow = out + static_cast<std::ptrdiff_t>(oy) * outStride;
    for (int ox = 0; ox < outWidth; ++ox) {
      int columns = std::min(factor, rect.width - ox * factor);
      auto count = static_cast<std::uint32_t>(columns * rows);
      auto average = [&](std::uint32_t sum) {
        return static_cast<std::uint8_t>((sum + count / 2) / count);
      };
      // Memory order of a native ARGB32 word on little-endian: B, G, R, A.
      outRow[ox * 4 + 0] = average(blueRed[ox] & 0xffffu);
      outRow[ox * 4 + 1] = average(greenAlpha[ox] & 0xffffu);
      outRow[ox * 4 + 2] = average(blueRed[ox] >> 16);
      outRow[ox * 4 + 3] = average(greenAlpha[ox] >> 16);
    }
  }
}

// Source-over of the premultiplied tint on every pixel.
void applyTint(std::uint8_t* data, int width, int height, int stride, ui::Color color) {
  double keep = 1 - color.alpha;
  // ARGB32 in native order is B, G, R, A in memory on little-endian machines.
  const double added[4] = {color.blue * color.alpha * 255, color.green * color.alpha * 255,
                           color.red * color.alpha * 255, color.alpha * 255};
  std::uint32_t keepFixed = static_cast<std::uint32_t>(keep * 256 + 0.5);
  std::uint32_t addFixed[4];
  for (int c = 0; c < 4; ++c)
    addFixed[c] = static_cast<std::uint32_t>(added[c] * 256 + 0.5);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int i = 0; i < width * 4; ++i) {
      std::uint32_t value = (row[i] * keepFixed + addFixed[i % 4] + 128) >> 8;
      row[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
    }
  }
}

bool allOpaque(const std::uint8_t* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] != 255)
        return false;
    }
  }
  return true;
}

}  // namespace

BackdropBlur::BackdropBlur(CairoSurfacePtr surface, double deviceX, double deviceY, bool opaque)
    : surface_(std::move(surface)), deviceX_(deviceX), deviceY_(deviceY), opaque_(opaque) {}

std::optional<BackdropBlur> BackdropBlur::capture(cairo_t* cr, ui::Rect rect,
                                                  ui::BlurEffectStyle style,
                                                  double pixelsPerPoint) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the tint assumes B, G, R, A bytes");
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
    return std::nullopt;
  }
  double x0 = rect.minX();
  double y0 = rect.minY();
  double x1 = rect.maxX();
  double y1 = rect.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  double offsetX = 0;
  double offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  int targetWidth = cairo_image_surface_get_width(target);
  int targetHeight = cairo_image_surface_get_height(target);
  int left = std::clamp(static_cast<int>(std::floor(std::min(x0, x1) + offsetX)), 0, targetWidth);
  int top = std::clamp(static_cast<int>(std::floor(std::min(y0, y1) + offsetY)), 0, targetHeight);
  int right = std::clamp(static_cast<int>(std::ceil(std::max(x0, x1) + offsetX)), 0, targetWidth);
  int bottom = std::clamp(static_cast<int>(std::ceil(std::max(y0, y1) + offsetY)), 0, targetHeight);
  PixelRect area{left, top, right - left, bottom - top};
  if (area.width <= 0 || area.height <= 0)
    return std::nullopt;

  // At most 16, so a block's sums fit the halves of a word.
  int factor = std::clamp(static_cast<int>(std::lround(kSamplePoints * pixelsPerPoint)), 1, 16);
  int smallWidth = (area.width + factor - 1) / factor;
  int smallHeight = (area.height + factor - 1) / factor;
  CairoSurfacePtr small(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, smallWidth, smallHeight));
  if (cairo_surface_status(small.get()) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  cairo_surface_flush(target);
  cairo_surface_flush(small.get());
  std::uint8_t* pixels = cairo_image_surface_get_data(small.get());
  int stride = cairo_image_surface_get_stride(small.get());
  downsample(cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), area,
             factor, pixels, smallWidth, smallHeight, stride);
  int radius = std::max(1, static_cast<int>(std::lround(kBlurDeviation * pixelsPerPoint / factor)));
  BoxBlur::blurARGB(pixels, smallWidth, smallHeight, stride, radius);
  applyTint(pixels, smallWidth, smallHeight, stride, tint(style));
  cairo_surface_mark_dirty(small.get());

  // Scaled up once here, so each paint is a plain copy: a kept backdrop is
  // painted on every frame that draws over it.
  CairoSurfacePtr full(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height));
  if (cairo_surface_status(full.get()) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  CairoContextPtr scaler(cairo_create(full.get()));
  cairo_scale(scaler.get(), factor, factor);
  cairo_set_source_surface(scaler.get(), small.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(scaler.get()), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(scaler.get()), CAIRO_FILTER_BILINEAR);
  cairo_set_operator(scaler.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(scaler.get());
  cairo_surface_flush(full.get());
  return BackdropBlur(std::move(full), left - offsetX, top - offsetY,
                      allOpaque(pixels, smallWidth, smallHeight, stride));
}

void BackdropBlur::paint(cairo_t* cr) const {
  // The copy covers the view's pixels; the caller clips to the view.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // An opaque copy replaces what lies under it either way; as a plain copy
  // Pixman blits it instead of blending every pixel.
  if (opaque_)
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_.get(), deviceX_, deviceY_);
  cairo_rectangle(cr, deviceX_, deviceY_, cairo_image_surface_get_width(surface_.get()),
                  cairo_image_surface_get_height(surface_.get()));
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace render
