#pragma once

#include <SDL.h>

#include "platform/ui/Geometry.h"

namespace desktop {

// Turns the desktop's input into the app's: pointer press, drag and release
// into touches on the key window (pixels to points), the wheel into scrolls,
// typed text and editing keys into the first responder's editing (Ctrl+V
// pastes the pasteboard's text), focus lost and gained into the app's
// background and foreground, and closing the window into the app's end.
// Works on events alone, so tests can feed it without a display.
class InputRouter {
 public:
  // Points a wheel notch scrolls.
  static constexpr double kWheelStep = 40;

  explicit InputRouter(double pixelsPerPoint);

  void handle(const SDL_Event& event);

 private:
  ui::Point toPoints(int x, int y) const;
  void handleWindowEvent(const SDL_WindowEvent& event);
  void handleKey(const SDL_KeyboardEvent& event);
  void handleText(const SDL_TextInputEvent& event);
  void handleButton(const SDL_MouseButtonEvent& event);
  void handleMotion(const SDL_MouseMotionEvent& event);
  void handleWheel(const SDL_MouseWheelEvent& event);

  double pixelsPerPoint_;
  bool pressed_ = false;
};

}  // namespace desktop
