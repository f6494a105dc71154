#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Without real fonts: an average glyph is about half the font size wide and
// a line 1.2 sizes high. Enough for a caret and a title to land roughly.
class EstimatingMeasurer : public TextMeasurer {
 public:
  Size measure(const AttributedString& text, double maxWidth, int numberOfLines) const override {
    double size = 17;
    for (const auto& run : text.runs()) {
      if (run.attributes.font) {
        size = run.attributes.font->pointSize();
        break;
      }
    }
    double widest = 0;
    int lines = 0;
    double lineWidth = 0;
    const std::string& s = text.string();
    auto endLine = [&] {
      widest = std::max(widest, lineWidth);
      lineWidth = 0;
      ++lines;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if ((c & 0xC0) == 0x80)
        continue;  // a continuation byte: one glyph per code point
      if (c == '\n') {
        endLine();
        continue;
      }
      const double glyph = size * 0.5;
      if (maxWidth > 0 && lineWidth + glyph > maxWidth && lineWidth > 0)
        endLine();
      lineWidth += glyph;
    }
    if (lineWidth > 0 || lines == 0)
      endLine();
    if (numberOfLines > 0)
      lines = std::min(lines, numberOfLines);
    if (s.empty())
      widest = 0;
    return {std::ceil(widest), std::ceil(lines * size * 1.2)};
  }
};

std::shared_ptr<const TextMeasurer>& installed() {
  static std::shared_ptr<const TextMeasurer> measurer = std::make_shared<EstimatingMeasurer>();
  return measurer;
}

}  // namespace

const TextMeasurer& TextMeasurer::current() {
  return *installed();
}

void TextMeasurer::install(std::shared_ptr<const TextMeasurer> measurer) {
  installed() = measurer ? std::move(measurer) : std::make_shared<EstimatingMeasurer>();
}

}  // namespace ui
