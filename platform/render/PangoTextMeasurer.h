#pragma once

#include "platform/ui/TextMeasurer.h"

namespace render {

// Measures text with the real fonts, through the shared text engine, for the
// ui layer's layout code.
class PangoTextMeasurer : public ui::TextMeasurer {
 public:
  ui::Size measure(const ui::AttributedString& text, double maxWidth,
                   int numberOfLines) const override;

  // Installs a Pango measurer for the process.
  static void install();
};

}  // namespace render
