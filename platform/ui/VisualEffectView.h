#pragma once

#include <memory>
#include <optional>

#include "platform/ui/BlurEffect.h"
#include "platform/ui/View.h"

namespace ui {

// Shows an effect over what lies behind it; its own views go in `contentView()`.
class VisualEffectView : public View {
 public:
  explicit VisualEffectView(std::optional<BlurEffect> effect, Rect frame = {});

  std::optional<BlurEffect> effect() const { return effect_; }
  void setEffect(std::optional<BlurEffect> effect);
  const std::shared_ptr<View>& contentView() const { return contentView_; }

 protected:
  void boundsDidChange() override;

 private:
  std::optional<BlurEffect> effect_;
  std::shared_ptr<View> contentView_;
};

}  // namespace ui
