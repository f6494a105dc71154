#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

// One tap of one finger: released inside the view without moving further
// than a tap allows.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;

 private:
  static constexpr double kMaximumMovement = 10;
  Point start_;
};

}  // namespace ui
