/*
 * Works out the on-screen keyboard's frame from the window and posts the show and hide
 * notifications, each carrying that frame encoded as a table of reals.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {

Rect Keyboard::frame(const Window& window) {
  const Rect bounds = window.bounds();
  // A 390x844 window gives {0, 508, 390, 336}.
  return {bounds.minX(), bounds.maxY() - kHeight, bounds.width(), kHeight};
}

bool Keyboard::isVisible(const Window& window) {
  // Visibility follows from the first responder being a TextField; there is no separate shown
  // flag.
  return std::dynamic_pointer_cast<TextField>(window.firstResponder()) != nullptr;
}

foundation::Value Keyboard::value(Rect rect) {
  return foundation::Value::Table{{"x", rect.origin.x},
                                  {"y", rect.origin.y},
                                  {"width", rect.width()},
                                  {"height", rect.height()}};
}

std::optional<Rect> Keyboard::rect(const foundation::Value& value) {
  if (!value.table())
    return std::nullopt;
  const auto x = value["x"].real();
  const auto y = value["y"].real();
  const auto width = value["width"].real();
  const auto height = value["height"].real();
  // A missing or non-real field rejects the whole value rather than defaulting that field to zero.
  if (!x || !y || !width || !height)
    return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

void Keyboard::postWillShow(const Window& window) {
  View::animate(kAnimationDuration, [&] {
    foundation::NotificationCenter::defaultCenter().post(
        willShowNotification, {{frameEndUserInfoKey, value(frame(window))}});
  });
}

void Keyboard::postWillHide(const Window& window) {
  // The hide frame is the shown frame moved down by its own height, which puts it just below the
  // window's bottom edge.
  const Rect shown = frame(window);
  View::animate(kAnimationDuration, [&] {
    foundation::NotificationCenter::defaultCenter().post(
        willHideNotification, {{frameEndUserInfoKey, value(shown.offsetBy(0, shown.height()))}});
  });
}

}  // namespace ui
