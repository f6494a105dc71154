#pragma once

#include <optional>
#include <string>

namespace ui {

// A font: a family with a CSS-style weight (100–900) at a size in points.
// Face names ("Avenir-Black", ...) map to installed families through
// `resources/Fonts.json`.
class Font {
 public:
  enum class Weight {
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    black = 900
  };

  Font(std::string family, int weight, double pointSize);

  // The font of a named face, or none when the face is not in the font map.
  static std::optional<Font> named(const std::string& face, double size);
  // The platform's interface font.
  static Font systemFont(double size, Weight weight = Weight::regular);

  const std::string& family() const { return family_; }
  int weight() const { return weight_; }
  double pointSize() const { return pointSize_; }
  Font withSize(double size) const { return Font(family_, weight_, size); }

  bool operator==(const Font&) const = default;

 private:
  std::string family_;
  int weight_;
  double pointSize_;
};

}  // namespace ui
