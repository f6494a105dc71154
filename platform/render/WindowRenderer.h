#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/render/BackdropBlur.h"
#include "platform/render/DamageTracker.h"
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
// and downscaled images, and, for frames drawn into the same pixels, what
// the last frame showed, so only what changed is drawn again.
// Creating one installs the Pango text measurer, so layout measures text
// with the fonts that draw it.
class WindowRenderer {
 public:
  WindowRenderer();

  // Draws `root` with its top left at the buffer's, at `pixelsPerPoint`,
  // over a cleared buffer; an error when Cairo cannot use the buffer.
  foundation::Status render(const ui::View& root, PixelBuffer target, double pixelsPerPoint);
  // Draws only what changed since the last frame this drew into `target`,
  // which must still hold it; all of it the first time, after
  // `forgetLastFrame`, or when the buffer or scale changed. Returns the
  // rectangles drawn, for the display to show.
  foundation::Result<std::vector<PixelRect>> renderChanges(const ui::View& root, PixelBuffer target,
                                                           double pixelsPerPoint);
  // The target no longer holds the last frame (a new window surface).
  void forgetLastFrame() { lastTarget_.reset(); }
  // The same into a new image of the root's size at that scale; none when
  // the size is empty or memory runs out.
  std::shared_ptr<media::Image> renderImage(const ui::View& root, double pixelsPerPoint);

 private:
  // Draws `root` into `target`, only within `clip` when given.
  foundation::Status draw(const ui::View& root, PixelBuffer target, double pixelsPerPoint,
                          const PixelRect* clip);
  // The last view that paints all of `rect` opaquely, if any.
  const ui::View* coverOf(const PixelRect& rect) const;
  // The one traversal: skip what is invisible, then shadow, background,
  // clipping, the view's own content, sublayers, subviews and the border.
  void drawView(cairo_t* cr, const ui::View& view);
  void drawShadow(cairo_t* cr, const ui::View& view, ui::Rect local);
  void drawSublayer(cairo_t* cr, const ui::Layer& layer);
  static void drawBorder(cairo_t* cr, const ui::Layer& layer, ui::Rect local);
  // Whether a view that clips can be skipped, lying wholly outside the clip.
  static bool isClippedAway(const ui::View& view, ui::Rect local, ui::Rect clip);
  // The blurred backdrop of a visual effect view: kept from an earlier frame
  // while the damage leaves it valid, else taken now (into `taken` when
  // frames are not tracked).
  const BackdropBlur* backdropFor(cairo_t* cr, const ui::View& view, ui::Rect local,
                                  std::optional<BackdropBlur>& taken);

  ShadowCache shadows_;
  ScaledImageCache images_;
  double pixelsPerPoint_ = 1;
  DamageTracker tracker_;
  // Set while `renderChanges` draws.
  const DamageTracker::Damage* damage_ = nullptr;
  // While set, views are drawn only from this one on: it hides all before
  // it in the rectangle being drawn.
  const ui::View* coveredUntil_ = nullptr;
  std::unordered_map<const ui::View*, BackdropBlur> backdrops_;
  struct Target {
    PixelBuffer buffer;
    double pixelsPerPoint;
  };
  std::optional<Target> lastTarget_;
};

}  // namespace render
