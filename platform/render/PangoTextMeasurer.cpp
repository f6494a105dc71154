/*
 * Gives the ui layer's layout code text sizes from the shared text engine, so views are measured
 * with the same fonts and layouts they are later drawn with.
 */
#include "platform/render/PangoTextMeasurer.h"

#include <memory>

#include "platform/render/TextEngine.h"

namespace render {

ui::Size PangoTextMeasurer::measure(const ui::AttributedString& text, double maxWidth,
                                    int numberOfLines) const {
  return TextEngine::shared().measure(text, maxWidth, numberOfLines);
}

void PangoTextMeasurer::install() {
  ui::TextMeasurer::install(std::make_shared<const PangoTextMeasurer>());
}

}  // namespace render
