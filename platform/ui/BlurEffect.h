#pragma once

namespace ui {

enum class BlurEffectStyle { light, dark, regular };

// A blur of what lies behind a visual effect view, in a style; the renderer draws it.
struct BlurEffect {
  BlurEffectStyle style = BlurEffectStyle::regular;

  bool operator==(const BlurEffect&) const = default;
};

}  // namespace ui
