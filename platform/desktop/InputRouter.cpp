/*
 * Routes SDL events to the app. Each input handler looks up the key window when the event arrives
 * and drops the event if there is none; quit and focus events go to the shared application
 * instead. Mouse positions are divided by the scale to give points. `pressed_` carries the left
 * button's state across press, motion and release, so only a drag that began inside the window
 * becomes touch moves.
 */
#include "platform/desktop/InputRouter.h"

#include <cassert>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

namespace desktop {

namespace {

// Maps the few keys that have an editing meaning; any other key gives nothing here, since typed
// characters arrive separately as SDL_TEXTINPUT.
std::optional<ui::Key> editingKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE:
      return ui::Key::backspace;
    case SDLK_LEFT:
      return ui::Key::left;
    case SDLK_RIGHT:
      return ui::Key::right;
    case SDLK_HOME:
      return ui::Key::home;
    case SDLK_END:
      return ui::Key::end;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ui::Key::returnKey;
    default:
      return std::nullopt;
  }
}

bool isPaste(const SDL_Keysym& key) {
  // Either Ctrl key counts, and other modifiers held with it do not stop the paste.
  return key.sym == SDLK_v && (key.mod & KMOD_CTRL) != 0;
}

}  // namespace

InputRouter::InputRouter(double pixelsPerPoint) : pixelsPerPoint_(pixelsPerPoint) {
  assert(pixelsPerPoint > 0 && "InputRouter needs a positive scale");
}

ui::Point InputRouter::toPoints(int x, int y) const {
  // For example, at 2 pixels a point, pixel (300, 101) becomes point (150, 50.5).
  return {x / pixelsPerPoint_, y / pixelsPerPoint_};
}

void InputRouter::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      ui::Application::shared().terminate();
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      handleKey(event.key);
      break;
    case SDL_TEXTINPUT:
      handleText(event.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      handleButton(event.button);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      handleWheel(event.wheel);
      break;
    default:
      break;
  }
}

void InputRouter::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ui::Application::shared().enterBackground();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      ui::Application::shared().enterForeground();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      ui::Application::shared().terminate();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (auto window = ui::Window::keyWindow())
        window->markNeedsDisplay();
      break;
    default:
      break;
  }
}

void InputRouter::handleKey(const SDL_KeyboardEvent& event) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return;
  // A paste while the pasteboard holds no text sends nothing and still ends the key's handling.
  if (isPaste(event.keysym)) {
    if (auto text = ui::Pasteboard::general().string())
      window->sendText(*text);
    return;
  }
  if (auto key = editingKey(event.keysym.sym))
    window->sendKey(*key);
}

void InputRouter::handleText(const SDL_TextInputEvent& event) {
  if (auto window = ui::Window::keyWindow())
    window->sendText(event.text);
}

void InputRouter::handleButton(const SDL_MouseButtonEvent& event) {
  auto window = ui::Window::keyWindow();
  if (!window || event.button != SDL_BUTTON_LEFT)
    return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  // A release without its press (pressed outside the window) is not a touch.
  if (!down && !pressed_)
    return;
  pressed_ = down;
  window->sendTouch(down ? ui::TouchPhase::began : ui::TouchPhase::ended,
                    toPoints(event.x, event.y));
}

void InputRouter::handleMotion(const SDL_MouseMotionEvent& event) {
  auto window = ui::Window::keyWindow();
  if (!window || !pressed_)
    return;
  window->sendTouch(ui::TouchPhase::moved, toPoints(event.x, event.y));
}

void InputRouter::handleWheel(const SDL_MouseWheelEvent& event) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return;
  // `preciseY` keeps the fractions of a notch from smooth wheels, and a flipped direction is
  // turned back so the sign always follows the physical turn. For example, 1.5 notches away from
  // the user scrolls by -60 points.
  double notches = event.preciseY;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
    notches = -notches;
  // Turning the wheel towards the user (negative) moves the content up.
  window->sendScroll(-notches * kWheelStep, toPoints(event.mouseX, event.mouseY));
}

}  // namespace desktop
