/*
 * Hosts a content view that always fills the bounds, and redraws only when the effect really
 * changes.
 */
#include "platform/ui/VisualEffectView.h"

namespace ui {

VisualEffectView::VisualEffectView(std::optional<BlurEffect> effect, Rect frame)
    : View(frame), effect_(effect), contentView_(std::make_shared<View>(Rect{{0, 0}, frame.size})) {
  addSubview(contentView_);
}

void VisualEffectView::setEffect(std::optional<BlurEffect> effect) {
  // Equal effects, including both none, skip the redraw.
  if (effect == effect_)
    return;
  effect_ = effect;
  setNeedsDisplay();
}

void VisualEffectView::boundsDidChange() {
  contentView_->setFrame({{0, 0}, bounds().size});
}

}  // namespace ui
