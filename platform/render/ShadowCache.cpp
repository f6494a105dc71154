/*
 * Makes blurred rounded-rectangle alpha masks for shadows and keeps recent ones. A lookup moves a
 * hit to the front of a recency list. A miss draws the shape into a padded A8 surface, blurs it
 * and pushes it to the front. The list never holds more than `kRecentMasks`, dropping the least
 * recently used.
 */
#include "platform/render/ShadowCache.h"

#include <algorithm>
#include <optional>

#include "platform/render/BoxBlur.h"
#include "platform/render/CairoCanvas.h"

namespace render {
namespace {

// Each kept mask costs one byte per pixel of its padded surface.
constexpr std::size_t kRecentMasks = 32;

}  // namespace

const ShadowCache::Mask* ShadowCache::mask(const Key& key) {
  if (key.width <= 0 || key.height <= 0)
    return nullptr;
  auto found = std::find_if(recent_.begin(), recent_.end(),
                            [&](const Mask& mask) { return mask.key == key; });
  if (found != recent_.end()) {
    recent_.splice(recent_.begin(), recent_, found);
  } else {
    std::optional<Mask> made = makeMask(key);
    if (!made)
      return nullptr;
    recent_.push_front(std::move(*made));
    if (recent_.size() > kRecentMasks)
      recent_.pop_back();
  }
  // The returned pointer stays valid only until a later call evicts that mask from the back of the
  // list.
  return &recent_.front();
}

std::optional<ShadowCache::Mask> ShadowCache::makeMask(const Key& key) {
  // Three passes spread the shape by three radii; one more pixel keeps the
  // edge of the mask clear.
  int padding = BoxBlur::kPasses * key.blurRadius + 1;
  // With padding p, the surface is width + 2p by height + 2p, so the blurred spread never reaches
  // the surface's border.
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, key.width + 2 * padding,
                                                     key.height + 2 * padding));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  {
    CairoContextPtr cr(cairo_create(surface.get()));
    CairoCanvas::addRoundedRect(cr.get(),
                                {static_cast<double>(padding), static_cast<double>(padding),
                                 static_cast<double>(key.width), static_cast<double>(key.height)},
                                key.cornerRadius);
    cairo_fill(cr.get());
  }
  // Flushing before reading the raw bytes, and marking dirty after, keeps Cairo's view of the
  // surface consistent with the in-place blur.
  cairo_surface_flush(surface.get());
  BoxBlur::blurAlpha(cairo_image_surface_get_data(surface.get()),
                     cairo_image_surface_get_width(surface.get()),
                     cairo_image_surface_get_height(surface.get()),
                     cairo_image_surface_get_stride(surface.get()), key.blurRadius);
  cairo_surface_mark_dirty(surface.get());
  return Mask{key, std::move(surface), padding};
}

}  // namespace render
