/*
 * Layers form a tree through superlayer_ and sublayers_, and only the root layer's view_ leads to
 * a view. Each setter stores its value and asks that view for a redraw, but only when the value
 * changed. Adding or removing a sublayer also asks for a redraw.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

// Climbs to the root layer and returns its view_, so a sublayer reaches the view of its tree's
// root. A tree whose root belongs to no view gives null.
View* Layer::owningView() const {
  const Layer* layer = this;
  while (layer->superlayer_)
    layer = layer->superlayer_;
  return layer->view_;
}

void Layer::setNeedsDisplay() {
  // A detached tree has no view, so the change asks for nothing.
  if (View* view = owningView())
    view->setNeedsDisplay();
}

void Layer::setCornerRadius(double radius) {
  if (radius == cornerRadius_)
    return;
  cornerRadius_ = radius;
  setNeedsDisplay();
}

void Layer::setMasksToBounds(bool masks) {
  if (masks == masksToBounds_)
    return;
  masksToBounds_ = masks;
  setNeedsDisplay();
}

void Layer::setBorderWidth(double width) {
  if (width == borderWidth_)
    return;
  borderWidth_ = width;
  setNeedsDisplay();
}

void Layer::setBorderColor(Color color) {
  if (color == borderColor_)
    return;
  borderColor_ = color;
  setNeedsDisplay();
}

void Layer::setShadowColor(std::optional<Color> color) {
  if (color == shadowColor_)
    return;
  shadowColor_ = color;
  setNeedsDisplay();
}

void Layer::setShadowOpacity(double opacity) {
  if (opacity == shadowOpacity_)
    return;
  shadowOpacity_ = opacity;
  setNeedsDisplay();
}

void Layer::setShadowOffset(Size offset) {
  if (offset == shadowOffset_)
    return;
  shadowOffset_ = offset;
  setNeedsDisplay();
}

void Layer::setShadowRadius(double radius) {
  if (radius == shadowRadius_)
    return;
  shadowRadius_ = radius;
  setNeedsDisplay();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  // Detaching first keeps a layer in at most one list. Adding a layer to its own superlayer moves
  // it to the end.
  layer->removeFromSuperlayer();
  layer->superlayer_ = this;
  sublayers_.push_back(std::move(layer));
  setNeedsDisplay();
}

void Layer::removeFromSuperlayer() {
  Layer* parent = superlayer_;
  if (!parent)
    return;
  superlayer_ = nullptr;
  auto& siblings = parent->sublayers_;
  // Keeps this layer alive until the erase is done, as its owner may be the list.
  auto found = std::find_if(siblings.begin(), siblings.end(),
                            [this](const auto& layer) { return layer.get() == this; });
  if (found != siblings.end()) {
    auto keep = *found;
    siblings.erase(found);
    // The parent is asked because this layer, now without a superlayer, no longer reaches the
    // view.
    parent->setNeedsDisplay();
  }
}

void Layer::setFrame(Rect frame) {
  if (frame == frame_)
    return;
  frame_ = frame;
  setNeedsDisplay();
}

void Layer::setContentsGravity(ContentGravity gravity) {
  if (gravity == contentsGravity_)
    return;
  contentsGravity_ = gravity;
  setNeedsDisplay();
}

}  // namespace ui
