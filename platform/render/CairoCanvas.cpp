/*
 * Carries out the canvas's drawing calls on a Cairo context whose user space is in points. Shapes
 * set a solid colour source and fill or stroke a path. Images first try drawKept, which uses the
 * ScaledImageCache when one was given; otherwise they are rasterized at the canvas's pixel density
 * and painted by drawPixels. paintSurface stretches a surface over its placed rect with a filter
 * chosen by whether it shrinks, while blitSurface paints one surface pixel per device pixel at a
 * rounded origin; both bracket their work with saveClippedTo and cairo_restore. Text goes to the
 * shared TextEngine.
 */
#include "platform/render/CairoCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/media/Image.h"
#include "platform/render/CairoHandles.h"
#include "platform/render/ScaledImageCache.h"
#include "platform/render/TextEngine.h"
#include "platform/ui/Image.h"

namespace render {

CairoCanvas::CairoCanvas(cairo_t* cr, double pixelsPerPoint, ScaledImageCache* images)
    : cr_(cr), pixelsPerPoint_(pixelsPerPoint), images_(images) {}

void CairoCanvas::fillRect(ui::Rect rect, ui::Color color) {
  if (rect.isEmpty() || color.alpha <= 0)
    return;
  setColor(color);
  cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.width(), rect.height());
  cairo_fill(cr_);
}

void CairoCanvas::fillRoundedRect(ui::Rect rect, double radius, ui::Color color) {
  if (rect.isEmpty() || color.alpha <= 0)
    return;
  setColor(color);
  addRoundedRect(cr_, rect, radius);
  cairo_fill(cr_);
}

void CairoCanvas::strokeRoundedRect(ui::Rect rect, double radius, double lineWidth,
                                    ui::Color color) {
  if (rect.isEmpty() || lineWidth <= 0 || color.alpha <= 0)
    return;
  // Half the line is capped at half the shorter side, and the path is inset by it so the stroke's
  // outer edge lies on `rect`; the radius shrinks by the same amount so the outer corner keeps
  // `radius`. A 10 x 4 rect with a 6-point line gets half = 2, an inset path of 6 x 0 and a
  // 4-point stroke that fills the rect.
  double half = std::min({lineWidth, rect.width(), rect.height()}) / 2;
  setColor(color);
  addRoundedRect(cr_, rect.insetBy(half, half), std::max(radius - half, 0.0));
  cairo_set_line_width(cr_, 2 * half);
  cairo_stroke(cr_);
}

void CairoCanvas::drawImage(const ui::Image& image, ui::Rect destination, ui::ContentMode mode,
                            double alpha) {
  // With no cache, or when drawKept declines, the image is rasterized at this canvas's density; a
  // null raster draws nothing.
  if (images_ != nullptr && drawKept(image, destination, mode, alpha))
    return;
  if (std::shared_ptr<const media::Image> pixels = image.rasterized(pixelsPerPoint_))
    drawPixels(*pixels, image.size(), destination, mode, alpha);
}

bool CairoCanvas::drawKept(const ui::Image& image, ui::Rect destination, ui::ContentMode mode,
                           double alpha) {
  ui::Size size = image.size();
  if (size.width <= 0 || size.height <= 0 || destination.isEmpty() || alpha <= 0)
    return false;
  // A raster image's points are its pixels, so only a vector one is drawn
  // out to learn its pixel size.
  int sourceWidth = static_cast<int>(std::lround(size.width));
  int sourceHeight = static_cast<int>(std::lround(size.height));
  if (image.isVector()) {
    std::shared_ptr<const media::Image> pixels = image.rasterized(pixelsPerPoint_);
    if (!pixels)
      return false;
    sourceWidth = pixels->width();
    sourceHeight = pixels->height();
  }
  ui::Rect placed = ui::Image::placedRect(size, destination, mode);
  int width = static_cast<int>(std::lround(placed.width() * pixelsPerPoint_));
  int height = static_cast<int>(std::lround(placed.height() * pixelsPerPoint_));
  // A 400 x 300 px image placed at 100 x 75 points at 2 px a point needs 200 x 150 px, so it is
  // downscaled: the cache returns a surface of exactly that size, which is blitted one to one.
  bool downscaled = width < sourceWidth || height < sourceHeight;
  if (downscaled && width > 0 && height > 0) {
    if (cairo_surface_t* scaled = images_->scaled(image, pixelsPerPoint_, width, height)) {
      blitSurface(scaled, placed, destination, alpha);
      return true;
    }
    // A failed scale returns false, so drawImage falls back to rasterizing.
    return false;
  }
  // An encoded image holds no pixels of its own: its decoded form is kept here.
  if (!image.isEncoded())
    return false;
  cairo_surface_t* decoded = images_->scaled(image, pixelsPerPoint_, sourceWidth, sourceHeight);
  if (decoded == nullptr)
    return false;
  // Unrounded sizes are tested here: 99.8 points at 2 px a point is 199.6 px, which rounds to a
  // 200 px source and so skips the scaled path, yet still shrinks slightly and gets the better
  // filter.
  bool finer = placed.width() * pixelsPerPoint_ < sourceWidth ||
               placed.height() * pixelsPerPoint_ < sourceHeight;
  paintSurface(decoded, placed, destination, alpha,
               finer ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
  return true;
}

void CairoCanvas::drawPixels(const media::Image& pixels, ui::Size pointSize, ui::Rect destination,
                             ui::ContentMode mode, double alpha) {
  if (pixels.width() <= 0 || pixels.height() <= 0 || destination.isEmpty() || alpha <= 0) {
    return;
  }
  if (pointSize.width <= 0 || pointSize.height <= 0)
    return;
  // The status check matters because creating a surface over existing data can yield an error
  // surface; the owning pointer still destroys it on return.
  CairoSurfacePtr surface = wrapped(pixels);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return;
  ui::Rect placed = ui::Image::placedRect(pointSize, destination, mode);
  double pixelsAcross = placed.width() * pixelsPerPoint_;
  double pixelsDown = placed.height() * pixelsPerPoint_;
  bool downscaled = pixelsAcross < pixels.width() || pixelsDown < pixels.height();
  paintSurface(surface.get(), placed, destination, alpha,
               downscaled ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
}

void CairoCanvas::blitPixels(const media::Image& pixels, ui::Rect destination, double alpha) {
  if (pixels.width() <= 0 || pixels.height() <= 0 || destination.isEmpty() || alpha <= 0)
    return;
  CairoSurfacePtr surface = wrapped(pixels);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return;
  blitSurface(surface.get(), destination, destination, alpha);
}

bool CairoCanvas::saveClippedTo(ui::Rect visible) {
  if (visible.isEmpty())
    return false;
  cairo_save(cr_);
  cairo_rectangle(cr_, visible.origin.x, visible.origin.y, visible.width(), visible.height());
  cairo_clip(cr_);
  return true;
}

void CairoCanvas::paintSurface(cairo_surface_t* surface, ui::Rect placed, ui::Rect destination,
                               double alpha, cairo_filter_t filter) {
  if (!saveClippedTo(placed.intersection(destination)))
    return;
  cairo_translate(cr_, placed.origin.x, placed.origin.y);
  // Translating then scaling maps the surface's pixels onto `placed`: a 200 px wide surface in a
  // 100-point placed rect gets a horizontal scale of 0.5.
  cairo_scale(cr_, placed.width() / cairo_image_surface_get_width(surface),
              placed.height() / cairo_image_surface_get_height(surface));
  cairo_set_source_surface(cr_, surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  // Repeating the edge pixels keeps a scaled image's border from fading.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, filter);
  if (alpha >= 1) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, alpha);
  }
  cairo_restore(cr_);
}

void CairoCanvas::blitSurface(cairo_surface_t* surface, ui::Rect placed, ui::Rect destination,
                              double alpha) {
  if (!saveClippedTo(placed.intersection(destination)))
    return;
  // Whole device pixels make the paint a plain copy; a fraction would cost
  // an interpolating pass for a shift of under half a pixel.
  double x = placed.origin.x;
  double y = placed.origin.y;
  // The origin is taken to device space before the matrix is reset, so the source offset is in
  // device pixels; 10.3 points at 2 px a point is 20.6, painted from 21. The clip set before the
  // reset stays where it was, and cairo_restore brings the matrix back.
  cairo_user_to_device(cr_, &x, &y);
  cairo_identity_matrix(cr_);
  cairo_set_source_surface(cr_, surface, std::round(x), std::round(y));
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_FAST);
  if (alpha >= 1) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, alpha);
  }
  cairo_restore(cr_);
}

void CairoCanvas::drawText(const ui::AttributedString& text, ui::Rect box,
                           ui::TextAlignment alignment, int numberOfLines,
                           ui::LineBreakMode lineBreak) {
  TextEngine::shared().draw(cr_, text, box, {alignment, numberOfLines, lineBreak});
}

ui::Size CairoCanvas::measureText(const ui::AttributedString& text, double maxWidth,
                                  int numberOfLines) {
  return TextEngine::shared().measure(text, maxWidth, numberOfLines);
}

void CairoCanvas::clipToRect(ui::Rect rect) {
  // No save is taken here: the clip lasts until the caller's own restore.
  cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.width(), rect.height());
  cairo_clip(cr_);
}

void CairoCanvas::addRoundedRect(cairo_t* cr, ui::Rect rect, double radius) {
  // The radius is clamped to the range from 0 to half the shorter side, so a negative one gives a
  // plain rectangle and an oversized one gives fully round ends.
  double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  double x0 = rect.minX();
  double y0 = rect.minY();
  double x1 = rect.maxX();
  double y1 = rect.maxY();
  if (r <= 0) {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  // A new sub-path keeps the first arc from joining the current point with a line; the four arcs
  // then run top right, bottom right, bottom left and top left.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -kQuarter, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, kQuarter);
  cairo_arc(cr, x0 + r, y1 - r, r, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x0 + r, y0 + r, r, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

CairoSurfacePtr CairoCanvas::wrapped(const media::Image& pixels) {
  // The surface reads `pixels` directly as premultiplied ARGB32 with their own stride, so they
  // must outlive it.
  return CairoSurfacePtr(cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, pixels.width(),
      pixels.height(), pixels.stride()));
}

void CairoCanvas::setColor(ui::Color color) {
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
}

}  // namespace render
