#pragma once

#include <cairo.h>

#include "platform/render/CairoHandles.h"
#include "platform/ui/Canvas.h"

namespace media {
class Image;
}

namespace render {

class ScaledImageCache;

// A `ui::Canvas` on a Cairo context whose user space is in points, at
// `pixelsPerPoint` device pixels a point. The context stays the caller's;
// images drawn smaller than their pixels go through `images` when given.
class CairoCanvas : public ui::Canvas {
 public:
  CairoCanvas(cairo_t* cr, double pixelsPerPoint, ScaledImageCache* images = nullptr);

  double pixelsPerPoint() const override { return pixelsPerPoint_; }
  void fillRect(ui::Rect rect, ui::Color color) override;
  void fillRoundedRect(ui::Rect rect, double radius, ui::Color color) override;
  // The line lies inside the rectangle, as a layer's border does.
  void strokeRoundedRect(ui::Rect rect, double radius, double lineWidth, ui::Color color) override;
  void drawImage(const ui::Image& image, ui::Rect destination, ui::ContentMode mode,
                 double alpha) override;
  void drawText(const ui::AttributedString& text, ui::Rect box, ui::TextAlignment alignment,
                int numberOfLines, ui::LineBreakMode lineBreak) override;
  ui::Size measureText(const ui::AttributedString& text, double maxWidth,
                       int numberOfLines) override;

  void save() override { cairo_save(cr_); }
  void restore() override { cairo_restore(cr_); }
  void translate(double dx, double dy) override { cairo_translate(cr_, dx, dy); }
  void clipToRect(ui::Rect rect) override;

  // Draws `pixels` (`pointSize` points large) into `destination` by `mode`,
  // clipped to the destination.
  void drawPixels(const media::Image& pixels, ui::Size pointSize, ui::Rect destination,
                  ui::ContentMode mode, double alpha);
  // Draws `pixels`, already at `destination`'s size in device pixels, one to
  // a device pixel from its top left rounded to a whole pixel.
  void blitPixels(const media::Image& pixels, ui::Rect destination, double alpha);

  // Adds a rectangle with corners of `radius` (at most half the shorter side)
  // to the path.
  static void addRoundedRect(cairo_t* cr, ui::Rect rect, double radius);
  // A source surface over `pixels`, which stay the caller's: Cairo only reads
  // a source, so the const pixels are safe to wrap.
  static CairoSurfacePtr wrapped(const media::Image& pixels);

 private:
  void setColor(ui::Color color);
  // Draws `image` through the kept images: scaled down once, or decoded once
  // when it holds no pixels; false when it is not drawn that way.
  bool drawKept(const ui::Image& image, ui::Rect destination, ui::ContentMode mode, double alpha);
  // Saves the state and clips to `visible`; false, with nothing saved, when
  // nothing of it shows.
  bool saveClippedTo(ui::Rect visible);
  // Paints `surface` stretched over `placed`, clipped to `destination`.
  void paintSurface(cairo_surface_t* surface, ui::Rect placed, ui::Rect destination, double alpha,
                    cairo_filter_t filter);

  // Paints `surface`, already at its drawn pixel size, at `placed`'s top
  // left rounded to a device pixel, clipped to `destination`.
  void blitSurface(cairo_surface_t* surface, ui::Rect placed, ui::Rect destination, double alpha);

  cairo_t* cr_;
  double pixelsPerPoint_;
  ScaledImageCache* images_;
};

}  // namespace render
