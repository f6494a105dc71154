/*
 * Keeps scaled rasterizations of ui images in a most-recently-used list, keyed by image address,
 * pixel scale and pixel size. Each entry holds a weak pointer that tells when its image has died.
 * `forget` is the only removal path, and it keeps `keptBytes_` equal to the sum of the entries'
 * sizes.
 */
#include "platform/render/ScaledImageCache.h"

#include <algorithm>

#include "platform/media/Image.h"
#include "platform/render/CairoCanvas.h"
#include "platform/ui/Image.h"

namespace render {

ScaledImageCache::ScaledImageCache(std::size_t budgetBytes) : budgetBytes_(budgetBytes) {}

cairo_surface_t* ScaledImageCache::scaled(const ui::Image& image, double pixelsPerPoint, int width,
                                          int height) {
  // `weak_from_this` is empty when the image is not owned by a `shared_ptr`, so such images are
  // never cached.
  std::weak_ptr<const ui::Image> source = image.weak_from_this();
  if (source.expired())
    return nullptr;
  // Entries whose image is gone can never match again (the address may be
  // reused by another image).
  for (auto entry = recent_.begin(); entry != recent_.end();) {
    // The next iterator is taken before `forget` erases the entry, since erasing invalidates the
    // entry's own iterator.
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
    // A hit moves to the front, so trimming from the back always drops the least recently drawn
    // entry.
    recent_.splice(recent_.begin(), recent_, found);
    return recent_.front().surface.get();
  }
  std::shared_ptr<const media::Image> pixels = image.scaledPixels(pixelsPerPoint, width, height);
  if (!pixels)
    return nullptr;
  CairoSurfacePtr surface = CairoCanvas::wrapped(*pixels);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  recent_.push_front({std::move(source), &image, pixelsPerPoint, width, height, std::move(pixels),
                      std::move(surface)});
  // Four bytes a pixel: a 200 x 300 entry adds 240000 bytes before the budget is checked.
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

}  // namespace render
