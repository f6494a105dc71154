#include "platform/ui/ScrollView.h"

#include <algorithm>

namespace ui {

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(Rect frame) : View(frame), pan_(std::make_shared<PanGestureRecognizer>()) {
  // Content scrolled out of view is not drawn over what lies around the view.
  setClipsToBounds(true);
  // The recognizer is the target of its own action: this view owns it, and
  // the window holds the touched views until the touch ends.
  pan_->addTarget(std::weak_ptr<void>(pan_), [this] { handlePan(); });
  addGestureRecognizer(pan_);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  const Rect target{offset, bounds().size};
  if (animated)
    View::animate(kSpringBackDuration, [this, target] { setBounds(target); });
  else
    View::performWithoutAnimation([this, target] { setBounds(target); });
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_)
    return;
  contentSize_ = size;
  setNeedsDisplay();
}

void ScrollView::setContentInset(EdgeInsets insets) {
  contentInset_ = insets;
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
  if (shows == showsVerticalIndicator_)
    return;
  showsVerticalIndicator_ = shows;
  setNeedsDisplay();
}

double ScrollView::minimumOffsetY() const {
  return -contentInset_.top;
}

double ScrollView::maximumOffsetY() const {
  return std::max(minimumOffsetY(), contentSize_.height + contentInset_.bottom - bounds().height());
}

bool ScrollView::canScrollVertically() const {
  return scrollEnabled_ && (alwaysBounceVertical_ || maximumOffsetY() > minimumOffsetY());
}

double ScrollView::clampedOffsetY(double y) const {
  return std::clamp(y, minimumOffsetY(), maximumOffsetY());
}

// Past an end the content follows the finger at half speed, as a rubber band.
double ScrollView::rubberBandedOffsetY(double y) const {
  const double clamped = clampedOffsetY(y);
  return clamped + (y - clamped) / 2;
}

void ScrollView::scrollBy(double dy) {
  if (!scrollEnabled_)
    return;
  const double y = clampedOffsetY(contentOffset().y + dy);
  setContentOffset({contentOffset().x, y});
}

void ScrollView::handlePan() {
  using State = GestureRecognizer::State;
  switch (pan_->state()) {
    case State::began:
      dragging_ = canScrollVertically();
      dragStartOffsetY_ = contentOffset().y;
      [[fallthrough]];
    case State::changed:
      if (dragging_)
        setContentOffset(
            {contentOffset().x, rubberBandedOffsetY(dragStartOffsetY_ - pan_->translation().y)});
      break;
    case State::ended:
    case State::cancelled:
      if (dragging_) {
        dragging_ = false;
        setNeedsDisplay();  // the indicator goes
        const double rest = clampedOffsetY(contentOffset().y);
        if (rest != contentOffset().y)
          setContentOffset({contentOffset().x, rest}, true);
      }
      break;
    case State::possible:
    case State::failed:
      break;
  }
}

void ScrollView::drawContent(Canvas& canvas) const {
  // The indicator shows while dragging: a thin bar along the right edge.
  if (!showsVerticalIndicator_ || !dragging_ || contentSize_.height <= bounds().height())
    return;
  const Rect visible = bounds();
  const double ratio = visible.height() / contentSize_.height;
  const double barHeight = std::max(36.0, visible.height() * ratio);
  const double progress = std::clamp(
      (visible.minY() - minimumOffsetY()) / std::max(1.0, maximumOffsetY() - minimumOffsetY()), 0.0,
      1.0);
  const Rect bar{visible.maxX() - 5,
                 visible.minY() + 2 + (visible.height() - 4 - barHeight) * progress, 3, barHeight};
  canvas.fillRoundedRect(bar, 1.5, Color{0, 0, 0, 0.35});
}

}  // namespace ui
