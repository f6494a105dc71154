#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace screens {

// The size of the root view of the full-screen screen that loaded last, in
// points, and the font factor derived from it. All 0 until the first set.
extern double screenWidth;
extern double screenHeight;
// `screenHeight` × 0.00115: a scaled font of nominal size s is s × fontScale points.
extern double fontScale;

// The frame of the element a stacking set-up step placed last; zero at start.
extern ui::Rect layoutFrame;

// Takes the metrics from `view`'s frame (a screen's root view, as it loads).
void setScreenMetrics(const ui::View& view);

}  // namespace screens
