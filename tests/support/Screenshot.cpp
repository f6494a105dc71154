/*
 * Captures the X root window with ImageMagick's import as a binary PPM, keeps its RGB bytes, and
 * answers pixel and region questions against them. take parses the P6 header and checks the pixel
 * count. at, contains, coloursInside and sameInside all read through at, which returns -1 for each
 * channel outside the image.
 */
#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/support/Subprocess.h"

namespace testsupport {

bool Screenshot::Colour::near(Colour other, int tolerance) const {
  return std::abs(red - other.red) <= tolerance && std::abs(green - other.green) <= tolerance &&
         std::abs(blue - other.blue) <= tolerance;
}

std::optional<Screenshot> Screenshot::take(const std::string& file) {
  const std::string ppm = "ppm:" + file;
  if (!runToEnd({"import", "-window", "root", "-depth", "8", ppm}, file + ".log"))
    return std::nullopt;
  std::istringstream in(readFile(file));
  std::string magic;
  int maxValue = 0;
  Screenshot shot;
  in >> magic >> shot.width_ >> shot.height_ >> maxValue;
  // Consumes the single whitespace byte after the max value so the pixels start at the next byte.
  in.get();
  if (!in || magic != "P6" || maxValue != 255)
    return std::nullopt;
  shot.pixels_.assign(std::istreambuf_iterator<char>(in), {});
  // Rejects a short or long capture: 1920x1080 needs exactly 6220800 bytes.
  if (shot.pixels_.size() != static_cast<std::size_t>(shot.width_) * shot.height_ * 3)
    return std::nullopt;
  return shot;
}

Screenshot::Colour Screenshot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return {-1, -1, -1};
  // Rows run top to bottom at three bytes a pixel, so (x=2, y=1) in a 4-wide image starts at
  // (1*4+2)*3 = 18.
  const std::size_t offset = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {static_cast<unsigned char>(pixels_[offset]),
          static_cast<unsigned char>(pixels_[offset + 1]),
          static_cast<unsigned char>(pixels_[offset + 2])};
}

bool Screenshot::contains(int x, int y, int width, int height, Colour colour, int tolerance) const {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      if (at(column, row).near(colour, tolerance))
        return true;
    }
  }
  return false;
}

std::size_t Screenshot::coloursInside(int x, int y, int width, int height) const {
  std::set<std::uint32_t> colours;
  // Unlike contains and sameInside, the loops stop at the image edge; each colour packs into one
  // 24-bit key for counting.
  for (int row = y; row < y + height && row < height_; ++row) {
    for (int column = x; column < x + width && column < width_; ++column) {
      const Colour colour = at(column, row);
      colours.insert(
          static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue));
    }
  }
  return colours.size();
}

bool Screenshot::sameInside(const Screenshot& other, int x, int y, int width, int height) const {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      if (at(column, row) != other.at(column, row))
        return false;
    }
  }
  return true;
}

}  // namespace testsupport
