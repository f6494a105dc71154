#pragma once

#include <cairo.h>

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/render/PixelBuffer.h"
#include "platform/render/ScaledImageCache.h"
#include "platform/render/ShadowCache.h"
#include "platform/ui/Geometry.h"

namespace media {
class Image;
}

namespace ui {
class Layer;
class View;
}  // namespace ui

namespace render {

// Draws a view tree (a window with its screens, presented screens, alerts
// and any other views it holds) as it looks now, animations included. One
// renderer serves one window from frame to frame, keeping its shadow masks
// and downscaled images.
// Creating one installs the Pango text measurer, so layout measures text
// with the fonts that draw it.
class WindowRenderer {
 public:
  WindowRenderer();

  // Draws `root` with its top left at the buffer's, at `pixelsPerPoint`,
  // over a cleared buffer; an error when Cairo cannot use the buffer.
  foundation::Status render(const ui::View& root, PixelBuffer target, double pixelsPerPoint);
  // The same into a new image of the root's size at that scale; none when
  // the size is empty or memory runs out.
  std::shared_ptr<media::Image> renderImage(const ui::View& root, double pixelsPerPoint);

 private:
  // The one traversal: skip what is invisible, then shadow, background,
  // clipping, the view's own content, sublayers, subviews and the border.
  void drawView(cairo_t* cr, const ui::View& view);
  void drawShadow(cairo_t* cr, const ui::View& view, ui::Rect local);
  void drawSublayer(cairo_t* cr, const ui::Layer& layer);
  static void drawBorder(cairo_t* cr, const ui::Layer& layer, ui::Rect local);
  // Whether a view that clips can be skipped, lying wholly outside the clip.
  static bool isClippedAway(cairo_t* cr, const ui::View& view, ui::Rect local);

  ShadowCache shadows_;
  ScaledImageCache images_;
  double pixelsPerPoint_ = 1;
};

}  // namespace render
