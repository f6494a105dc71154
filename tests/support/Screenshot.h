#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

// What the X display on $DISPLAY shows, taken by ImageMagick's `import`.
class Screenshot {
 public:
  struct Colour {
    int red, green, blue;
    bool operator==(const Colour&) const = default;
    // Within `tolerance` on every channel (video and JPEG shift colours a little).
    bool near(Colour other, int tolerance) const;
  };

  // The whole screen; none when `import` fails. `file` keeps the picture
  // (binary PPM) for a look after a failure.
  static std::optional<Screenshot> take(const std::string& file);

  int width() const { return width_; }
  int height() const { return height_; }
  Colour at(int x, int y) const;
  // Whether any pixel of the rectangle is near `colour`.
  bool contains(int x, int y, int width, int height, Colour colour, int tolerance) const;
  // How many distinct colours the rectangle holds.
  std::size_t coloursInside(int x, int y, int width, int height) const;
  bool sameInside(const Screenshot& other, int x, int y, int width, int height) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string pixels_;  // RGB, row by row
};

}  // namespace testsupport
