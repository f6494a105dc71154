#include "platform/render/ScaledImageCache.h"

#include <algorithm>
#include <cstring>

#include "platform/media/Image.h"
#include "platform/ui/Image.h"

namespace render {

ScaledImageCache::ScaledImageCache(std::size_t budgetBytes) : budgetBytes_(budgetBytes) {}

cairo_surface_t* ScaledImageCache::scaled(const ui::Image& image, double pixelsPerPoint, int width,
                                          int height) {
  std::weak_ptr<const ui::Image> source = image.weak_from_this();
  if (source.expired())
    return nullptr;
  // Entries whose image is gone can never match again (the address may be
  // reused by another image).
  for (auto entry = recent_.begin(); entry != recent_.end();) {
    auto next = std::next(entry);
    if (entry->source.expired())
      forget(entry);
    entry = next;
  }
  auto found = std::find_if(recent_.begin(), recent_.end(), [&](const Entry& entry) {
    return entry.key == &image && entry.pixelsPerPoint == pixelsPerPoint && entry.width == width &&
           entry.height == height;
  });
  if (found != recent_.end()) {
    recent_.splice(recent_.begin(), recent_, found);
    return recent_.front().surface.get();
  }
  const std::shared_ptr<const media::Image> pixels = image.rasterized(pixelsPerPoint);
  if (!pixels)
    return nullptr;
  CairoSurfacePtr surface = scale(*pixels, width, height);
  if (!surface)
    return nullptr;
  recent_.push_front(
      {std::move(source), &image, pixelsPerPoint, width, height, std::move(surface)});
  keptBytes_ += recent_.front().bytes();
  // The newest stays even when it alone passes the budget: it is drawn now.
  while (keptBytes_ > budgetBytes_ && recent_.size() > 1)
    forget(std::prev(recent_.end()));
  return recent_.front().surface.get();
}

void ScaledImageCache::forget(std::list<Entry>::iterator entry) {
  keptBytes_ -= entry->bytes();
  recent_.erase(entry);
}

CairoSurfacePtr ScaledImageCache::scale(const media::Image& pixels, int width, int height) {
  CairoSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  if (width == pixels.width() && height == pixels.height()) {
    // Kept at its own size (an encoded image drawn unscaled): the pixels as they are.
    cairo_surface_flush(target.get());
    unsigned char* row = cairo_image_surface_get_data(target.get());
    const int stride = cairo_image_surface_get_stride(target.get());
    for (int y = 0; y < height; ++y, row += stride)
      std::memcpy(row, pixels.data() + static_cast<std::size_t>(y) * pixels.stride(),
                  static_cast<std::size_t>(pixels.stride()));
    cairo_surface_mark_dirty(target.get());
    return target;
  }
  // Cairo only reads a source surface, so wrapping the const pixels is safe.
  CairoSurfacePtr source(cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, pixels.width(),
      pixels.height(), pixels.stride()));
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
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
