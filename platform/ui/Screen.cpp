#include "platform/ui/Screen.h"

#include <charconv>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace ui {
namespace {

constexpr Size kDefaultSize{390, 844};

std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

Screen makeMain() {
  const auto& settings = foundation::Settings::current();
  auto size = Screen::parseSize(settings.text("screen"));
  if (!size) {
    foundation::Console::log("The screen setting is not WIDTHxHEIGHT; using 390x844");
    size = kDefaultSize;
  }
  double scale = settings.number("scale").value_or(1);
  if (!(scale > 0))
    scale = 1;
  return Screen(*size, scale);
}

}  // namespace

const Screen& Screen::main() {
  static const Screen screen = makeMain();
  return screen;
}

Screen::Screen(Size size, double scale) : size_(size), scale_(scale) {}

std::optional<Size> Screen::parseSize(const std::string& text) {
  const auto separator = text.find('x');
  if (separator == std::string::npos)
    return std::nullopt;
  const auto width = parseNumber(std::string_view(text).substr(0, separator));
  const auto height = parseNumber(std::string_view(text).substr(separator + 1));
  if (!width || !height || !(*width > 0) || !(*height > 0))
    return std::nullopt;
  return Size{*width, *height};
}

}  // namespace ui
