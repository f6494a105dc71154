#pragma once

#include <memory>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

// A view whose bounds origin is its content offset. A drag (a touch that
// moves further than a tap) scrolls it, rubber-banding past the ends and
// springing back on release; the wheel scrolls it within the ends. It clips
// its content to its bounds unless told otherwise.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(Rect frame);

  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets);
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows);
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isDragging() const { return dragging_; }

  // The lowest and highest vertical offsets the content allows at rest.
  double minimumOffsetY() const;
  double maximumOffsetY() const;
  // Scrolls by `dy` points, kept within the content (the wheel).
  void scrollBy(double dy);

  void drawContent(Canvas& canvas) const override;

 private:
  static constexpr double kSpringBackDuration = 0.3;
  void handlePan();
  bool canScrollVertically() const;
  double clampedOffsetY(double y) const;
  double rubberBandedOffsetY(double y) const;

  std::shared_ptr<PanGestureRecognizer> pan_;
  Size contentSize_;
  EdgeInsets contentInset_;
  bool alwaysBounceVertical_ = false;
  bool showsVerticalIndicator_ = true;
  bool scrollEnabled_ = true;
  bool dragging_ = false;
  double dragStartOffsetY_ = 0;
};

}  // namespace ui
