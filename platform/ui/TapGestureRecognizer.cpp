/*
 * Recognizes a tap by remembering where the touch began and failing once it strays too far or is
 * released outside the view.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {

void TapGestureRecognizer::touchesBegan(const Touch& touch) {
  start_ = touch.locationInWindow();
}

void TapGestureRecognizer::touchesMoved(const Touch& touch) {
  // The distance is measured in window space. A move of (6, 8) is exactly 10 and still counts as a
  // tap; (7, 8) is about 10.6 and fails.
  const Point moved = touch.locationInWindow() - start_;
  if (std::hypot(moved.x, moved.y) > kMaximumMovement)
    setState(State::failed);
}

void TapGestureRecognizer::touchesEnded(const Touch& touch) {
  // A recognizer that has already failed stays failed.
  if (state() != State::possible)
    return;
  // With no view attached the release cannot be inside, so the tap fails.
  const bool inside = view() && view()->bounds().contains(touch.location(view()));
  setState(inside ? State::ended : State::failed);
}

}  // namespace ui
