/*
 * Records the touch-down point and the latest point. The first move past kMinimumMovement begins
 * the pan, and later moves report changed.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Touch.h"

namespace ui {

void PanGestureRecognizer::touchesBegan(const Touch& touch) {
  start_ = last_ = touch.locationInWindow();
}

void PanGestureRecognizer::touchesMoved(const Touch& touch) {
  last_ = touch.locationInWindow();
  if (state() == State::possible) {
    const Point moved = translation();
    // Strictly greater: a move of (6, 8) is exactly 10 and stays possible, while (6, 9) is about
    // 10.8 and begins.
    if (std::hypot(moved.x, moved.y) > kMinimumMovement)
      setState(State::began);
    return;
  }
  setState(State::changed);
}

void PanGestureRecognizer::touchesEnded(const Touch& touch) {
  last_ = touch.locationInWindow();
  setState(hasRecognized() ? State::ended : State::failed);
}

void PanGestureRecognizer::touchesCancelled(const Touch& touch) {
  last_ = touch.locationInWindow();
  GestureRecognizer::touchesCancelled(touch);
}

}  // namespace ui
