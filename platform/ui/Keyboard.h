#pragma once

#include <optional>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Window;

// The on-screen keyboard: shown while a text field is the first responder.
// Its coming and going is posted on the default notification centre with its
// frame (in window coordinates) under `frameEndUserInfoKey`, from inside an
// animation block of the keyboard's own duration: what observers move then
// moves with the keyboard.
class Keyboard {
 public:
  static constexpr const char* willShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* willHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr double kHeight = 336;
  static constexpr double kAnimationDuration = 0.25;

  // Where the keyboard stands in `window`: along its bottom edge.
  static Rect frame(const Window& window);
  static bool isVisible(const Window& window);

  // A rectangle as a notification value ({x, y, width, height}) and back;
  // none for a value that is not such a table.
  static foundation::Value value(Rect rect);
  static std::optional<Rect> rect(const foundation::Value& value);

  static void postWillShow(const Window& window);
  static void postWillHide(const Window& window);
};

}  // namespace ui
