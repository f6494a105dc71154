/*
 * Loads an SVG file with librsvg and draws it into a new image with Cairo. `load` parses the file
 * once and keeps the rsvg handle together with the document's intrinsic size. `render` can then be
 * called at any scale to get a bitmap covering that size.
 */
#include "platform/ui/SvgDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "platform/media/Image.h"

namespace ui {

// Owns the rsvg handle and releases its GObject reference when destroyed, so an early return in
// `load` frees a handle that was already parsed.
struct SvgDocument::Handle {
  RsvgHandle* rsvg = nullptr;
  ~Handle() {
    if (rsvg)
      g_object_unref(rsvg);
  }
};

SvgDocument::SvgDocument(std::unique_ptr<Handle> handle, Size size)
    : handle_(std::move(handle)), size_(size) {}

SvgDocument::~SvgDocument() = default;

std::unique_ptr<SvgDocument> SvgDocument::load(const std::filesystem::path& path) {
  GError* error = nullptr;
  auto handle = std::make_unique<Handle>();
  handle->rsvg = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle->rsvg) {
    if (error)
      g_error_free(error);
    return nullptr;
  }
  // A document with no intrinsic pixel size, or one with a zero or negative side, is rejected, so
  // `size_` is always positive.
  double width = 0;
  double height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle->rsvg, &width, &height) || width <= 0 ||
      height <= 0)
    return nullptr;
  return std::unique_ptr<SvgDocument>(new SvgDocument(std::move(handle), Size{width, height}));
}

std::shared_ptr<const media::Image> SvgDocument::render(double pixelsPerPoint) const {
  // Each side is rounded up and is at least one pixel; for example, 24.3 points at scale 2 gives
  // 49 pixels.
  const int width = std::max(1, static_cast<int>(std::ceil(size_.width * pixelsPerPoint)));
  const int height = std::max(1, static_cast<int>(std::ceil(size_.height * pixelsPerPoint)));
  auto image = std::make_shared<media::Image>(width, height);
  // Cairo draws straight into the image's pixel buffer using the image's own row stride; no copy
  // is made.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(image->data(), CAIRO_FORMAT_ARGB32,
                                                                 width, height, image->stride());
  cairo_t* cairo = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  // The viewport is the whole bitmap, so the document is scaled to fill it.
  rsvg_handle_render_document(handle_->rsvg, cairo, &viewport, nullptr);
  cairo_destroy(cairo);
  // The surface is flushed before being destroyed so that every drawn pixel is in the image's
  // buffer when it is returned.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace ui
