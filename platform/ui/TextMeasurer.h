#pragma once

#include <memory>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Geometry.h"

namespace ui {

// Measures text outside drawing (a text field's caret, a button placing its
// title). The renderer installs one that uses the real fonts; until then a
// rough estimate from the font size stands in.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The size of the text laid out within `maxWidth` (0: unbounded) in at most
  // `numberOfLines` lines (0: any).
  virtual Size measure(const AttributedString& text, double maxWidth, int numberOfLines) const = 0;

  static const TextMeasurer& current();
  // Installs `measurer` for the process; null restores the estimate.
  static void install(std::shared_ptr<const TextMeasurer> measurer);
};

}  // namespace ui
