#pragma once

#include <cairo.h>

#include <optional>

#include "platform/render/CairoHandles.h"
#include "platform/ui/BlurEffect.h"
#include "platform/ui/Geometry.h"

namespace render {

// The blurred, tinted copy of what has been drawn behind a visual effect
// view. The copy is blurred at one pixel for every few points, which the blur
// hides, and kept scaled up to the target's pixels.
class BackdropBlur {
 public:
  // Copies and blurs what the current target of `cr` holds under `rect`
  // (user space); none where nothing of it lies on the target.
  static std::optional<BackdropBlur> capture(cairo_t* cr, ui::Rect rect, ui::BlurEffectStyle style,
                                             double pixelsPerPoint);

  // Paints the copy where it was taken, within the current clip of `cr`.
  void paint(cairo_t* cr) const;
  // Whether the copy hides all that lies under it.
  bool isOpaque() const { return opaque_; }

 private:
  BackdropBlur(CairoSurfacePtr surface, double deviceX, double deviceY, bool opaque);

  CairoSurfacePtr surface_;
  double deviceX_;  // the copy's top left on the target, device space
  double deviceY_;
  bool opaque_;
};

}  // namespace render
