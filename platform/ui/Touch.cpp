/*
 * Records a touch's window-space location and converts it into a view's space on demand through
 * the window.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/Window.h"

namespace ui {

Touch::Touch(std::weak_ptr<Window> window, Point locationInWindow, TouchPhase phase, int tapCount)
    : window_(std::move(window)), location_(locationInWindow), phase_(phase), tapCount_(tapCount) {}

Point Touch::location(const View* view) const {
  auto window = window_.lock();
  // If the window is gone or no view is given, the window-space location is returned unconverted.
  if (!window || !view)
    return location_;
  return window->convert(location_, view);
}

}  // namespace ui
