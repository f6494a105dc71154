#include "platform/render/ScaledImageCache.h"

#include <algorithm>

#include "platform/media/Image.h"

namespace render {
namespace {

constexpr std::size_t kRecentImages = 48;

}  // namespace

cairo_surface_t* ScaledImageCache::scaled(const std::shared_ptr<const media::Image>& pixels,
                                          int width, int height) {
  // Entries whose pixels are gone can never match again (the address may be
  // reused by another image).
  recent_.remove_if([](const Entry& entry) { return entry.source.expired(); });
  auto found = std::find_if(recent_.begin(), recent_.end(), [&](const Entry& entry) {
    return entry.key == pixels.get() && entry.width == width && entry.height == height;
  });
  if (found != recent_.end()) {
    recent_.splice(recent_.begin(), recent_, found);
    return recent_.front().surface.get();
  }
  CairoSurfacePtr surface = scale(*pixels, width, height);
  if (!surface)
    return nullptr;
  recent_.push_front({pixels, pixels.get(), width, height, std::move(surface)});
  if (recent_.size() > kRecentImages)
    recent_.pop_back();
  return recent_.front().surface.get();
}

CairoSurfacePtr ScaledImageCache::scale(const media::Image& pixels, int width, int height) {
  // Cairo only reads a source surface, so wrapping the const pixels is safe.
  CairoSurfacePtr source(cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, pixels.width(),
      pixels.height(), pixels.stride()));
  CairoSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  CairoContextPtr cr(cairo_create(target.get()));
  cairo_scale(cr.get(), static_cast<double>(width) / pixels.width(),
              static_cast<double>(height) / pixels.height());
  cairo_set_source_surface(cr.get(), source.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  cairo_surface_flush(target.get());
  return target;
}

}  // namespace render
