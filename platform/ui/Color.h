#pragma once

namespace ui {

// A colour in the sRGB space, components and alpha from 0 to 1, not premultiplied.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  // The platform's own colours for its sheets, alerts and prompts.
  static constexpr Color systemBlue() { return {0, 0.478, 1, 1}; }
  static constexpr Color separator() { return {0.24, 0.24, 0.26, 0.29}; }
  static constexpr Color dimming() { return {0, 0, 0, 0.4}; }
  // Components given as 0–255, alpha as 0–1.
  static constexpr Color fromRGB(double r, double g, double b, double a = 1) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
  }

  constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool operator==(const Color&) const = default;
};

}  // namespace ui
