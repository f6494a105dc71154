/*
 * main() builds one Screen from the settings on first use and keeps it. The size comes from a
 * WIDTHxHEIGHT text with each side from 1 to 32767. The scale must keep both pixel sides within
 * that range too. Any rejected value is logged and replaced by 390x844 or 1.
 */
#include "platform/ui/Screen.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace ui {
namespace {

constexpr Size kDefaultSize{390, 844};
constexpr double kDefaultScale = 1;
// Cairo draws into no surface wider or taller than this.
constexpr double kMaxPixels = 32767;

std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "390pt" stops early and fails.
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// NaN fails both comparisons, infinity the second.
bool isDrawableExtent(double pixels) {
  return pixels >= 1 && pixels <= kMaxPixels;
}

// The window is drawn `size` × `scale` pixels large, rounded; a scale of 0 or
// less, or one that overflows, gives no drawable side.
bool isUsableScale(double scale, Size size) {
  // For example, 390x844 at scale 2 gives 780x1688 and passes. Scale 100 gives a width of 39000
  // and fails. Scale 0.001 rounds the width to 0 and fails.
  return isDrawableExtent(std::round(size.width * scale)) &&
         isDrawableExtent(std::round(size.height * scale));
}

Size sizeSetting(const foundation::Settings& settings) {
  if (const auto size = Screen::parseSize(settings.text("screen")))
    return *size;
  foundation::Console::log(
      "The screen setting is not WIDTHxHEIGHT with sides of 1 to 32767 points; using 390x844");
  return kDefaultSize;
}

double scaleSetting(const foundation::Settings& settings, Size size) {
  // A missing scale takes the default without a log line.
  if (!settings.value("scale"))
    return kDefaultScale;
  if (const auto scale = settings.number("scale"); scale && isUsableScale(*scale, size))
    return *scale;
  foundation::Console::log(
      "The scale setting is not a number above 0 that keeps the window within 32767 pixels; "
      "using 1");
  return kDefaultScale;
}

}  // namespace

const Screen& Screen::main() {
  static const Screen screen = fromSettings(foundation::Settings::current());
  return screen;
}

Screen Screen::fromSettings(const foundation::Settings& settings) {
  const Size size = sizeSetting(settings);
  return Screen(size, scaleSetting(settings, size));
}

Screen::Screen(Size size, double scale) : size_(size), scale_(scale) {}

std::optional<Size> Screen::parseSize(const std::string& text) {
  // Splits at the first 'x', so "390x844x2" leaves "844x2" as the height, which fails.
  const auto separator = text.find('x');
  if (separator == std::string::npos)
    return std::nullopt;
  const auto width = parseNumber(std::string_view(text).substr(0, separator));
  const auto height = parseNumber(std::string_view(text).substr(separator + 1));
  if (!width || !height || !isDrawableExtent(*width) || !isDrawableExtent(*height))
    return std::nullopt;
  return Size{*width, *height};
}

}  // namespace ui
