#pragma once

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace foundation {
class Settings;
}

namespace ui {

// The display the app shows on: its size in points (the setting `screen`,
// "390x844") and pixels per point (the setting `scale`).
class Screen {
 public:
  static const Screen& main();
  // The screen the settings describe. A setting that gives no drawable window
  // is named on the console and its default (390x844, scale 1) is used.
  static Screen fromSettings(const foundation::Settings& settings);

  Screen(Size size, double scale);

  Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  double scale() const { return scale_; }

  // "390x844" as a size; none for any other text or a side outside 1 to 32767.
  static std::optional<Size> parseSize(const std::string& text);

 private:
  Size size_;
  double scale_;
};

}  // namespace ui
