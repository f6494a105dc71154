/*
 * Holds the target-action registrations and a press-tracking state machine. A touch that begins on
 * the control highlights it and sends touchDown. Moves keep the highlight only while the touch is
 * inside. The end sends touchUpInside or touchUpOutside, and a cancel sends touchCancel; both
 * clear the highlight. A change to enabled, highlighted or selected calls stateDidChange only when
 * the value actually differs, and a disabled control takes no hits. Method-pointer registrations
 * carry a selector, so the same target, method and event are not added twice.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Touch.h"

namespace ui {

void Control::addTarget(std::weak_ptr<void> target, std::function<void()> action,
                        ControlEvent event) {
  targets_.push_back(Target{std::move(target), std::move(action), event, {}});
}

void Control::addSelectorTarget(std::weak_ptr<void> target, std::string selector,
                                std::function<void()> action, ControlEvent event) {
  // Two weak pointers share an owner when neither orders before the other. This still holds after
  // the target has been freed.
  const auto sameOwner = [&](const std::weak_ptr<void>& other) {
    return !target.owner_before(other) && !other.owner_before(target);
  };
  for (const auto& existing : targets_) {
    if (existing.event == event && existing.selector == selector && sameOwner(existing.target))
      return;
  }
  targets_.push_back(Target{std::move(target), std::move(action), event, std::move(selector)});
}

bool Control::hasSelectorTarget(const std::shared_ptr<const void>& target,
                                const std::string& selector, ControlEvent event) const {
  for (const auto& existing : targets_) {
    if (existing.event == event && existing.selector == selector &&
        !target.owner_before(existing.target) && !existing.target.owner_before(target))
      return true;
  }
  return false;
}

void Control::sendActions(ControlEvent event) {
  // An action may release the screen that owns this control.
  const auto self = shared_from_this();
  // The loop runs over a copy, so an action that adds targets doesn't disturb it. Targets added
  // meanwhile wait for the next send.
  const auto targets = targets_;
  for (const auto& target : targets) {
    if (target.event != event)
      continue;
    if (auto alive = target.target.lock())
      target.action();
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_)
    return;
  highlighted_ = highlighted;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected == selected_)
    return;
  selected_ = selected;
  stateDidChange();
}

ControlState Control::state() const {
  // Disabled wins, so a control that is both disabled and selected reports disabled.
  if (!enabled_)
    return ControlState::disabled;
  if (highlighted_)
    return ControlState::highlighted;
  if (selected_)
    return ControlState::selected;
  return ControlState::normal;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  if (alignment == horizontalAlignment_)
    return;
  horizontalAlignment_ = alignment;
  setNeedsDisplay();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
  if (alignment == verticalAlignment_)
    return;
  verticalAlignment_ = alignment;
  setNeedsDisplay();
}

std::shared_ptr<View> Control::hitTest(Point pointInSelf) {
  // Returning null here covers the whole subtree, subviews included.
  if (!enabled_)
    return nullptr;
  return View::hitTest(pointInSelf);
}

bool Control::isInside(const Touch& touch) const {
  return bounds().contains(touch.location(this));
}

void Control::touchesBegan(const Touch&) {
  tracking_ = true;
  setHighlighted(true);
  sendActions(ControlEvent::touchDown);
}

void Control::touchesMoved(const Touch& touch) {
  if (tracking_)
    setHighlighted(isInside(touch));
}

void Control::touchesEnded(const Touch& touch) {
  if (!tracking_)
    return;
  tracking_ = false;
  setHighlighted(false);
  // Inside is judged only at the end location, so dragging out and back in still counts as
  // touchUpInside.
  sendActions(isInside(touch) ? ControlEvent::touchUpInside : ControlEvent::touchUpOutside);
}

void Control::touchesCancelled(const Touch&) {
  if (!tracking_)
    return;
  tracking_ = false;
  setHighlighted(false);
  sendActions(ControlEvent::touchCancel);
}

}  // namespace ui
