#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A drag: begins once the touch moved further than a tap allows, then
// reports the translation from where the touch went down.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumMovement = 10;

  // In the window's space, from the touch-down point.
  Point translation() const { return last_ - start_; }

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 private:
  Point start_;
  Point last_;
};

}  // namespace ui
