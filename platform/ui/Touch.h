#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { began, moved, ended, cancelled };

// One finger (the pointer) on a window.
class Touch {
 public:
  Touch(std::weak_ptr<Window> window, Point locationInWindow, TouchPhase phase, int tapCount);

  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  Point locationInWindow() const { return location_; }
  // The location in `view`'s bounds space; the window's space for null.
  Point location(const View* view) const;
  std::shared_ptr<Window> window() const { return window_.lock(); }

 private:
  std::weak_ptr<Window> window_;
  Point location_;
  TouchPhase phase_;
  int tapCount_;
};

}  // namespace ui
