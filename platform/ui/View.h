#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

// A rectangle of the view tree. `frame()` is in the superview's bounds space;
// `bounds()` is the view's own space, whose origin moves when it scrolls.
// Views hold their subviews; the superview is held weakly.
class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(Rect frame);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const;
  void setFrame(Rect frame);
  Rect bounds() const { return {boundsOrigin_, size_}; }
  // Keeps the centre; the size follows the bounds.
  void setBounds(Rect bounds);
  Point center() const;
  void setCenter(Point center);

  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const;
  // Adds on top of the other subviews, first leaving any superview it had.
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendant(const View& ancestor) const;

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

  Layer& layer() { return *layer_; }
  const Layer& layer() const { return *layer_; }

  // What is drawn now: the model value, except while an animation of it runs.
  Rect presentationFrame() const;
  Rect presentationBounds() const;
  double presentationAlpha() const;
  bool hasRunningAnimation() const;

  // Draws the view's own content inside its bounds. Backgrounds, borders,
  // corner clipping, shadows, alpha and subviews are the renderer's.
  virtual void drawContent(Canvas& canvas) const;

  // The deepest visible, interactive view under `pointInSelf` (bounds space).
  // Hidden views, views with alpha below 0.01 and non-interactive ones let
  // the touch through to what lies below.
  virtual std::shared_ptr<View> hitTest(Point pointInSelf);
  virtual bool pointInside(Point pointInSelf) const { return bounds().contains(pointInSelf); }
  // `point` in this view's bounds space, in `to`'s bounds space (the window's
  // space when `to` is null). Both must share a root.
  Point convert(Point point, const View* to) const;
  Rect convert(Rect rect, const View* to) const;

  Responder* nextResponder() const override;

  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // First-responder handling: only views that take text input accept it.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return false; }
  virtual bool resignFirstResponder() { return true; }
  bool isFirstResponder() const;
  // Resigns the first responder when it is this view or inside it. Returns
  // whether none is left there (`force` ignores a refusal).
  bool endEditing(bool force);

  // Marks the window showing this view for redraw, and this view as changed:
  // the renderer redraws where it was and where it is now.
  void setNeedsDisplay();
  // The same for only `rect` (bounds space) of the view's own drawing, as
  // when a part of its content changed: the renderer redraws that part.
  void setNeedsDisplay(Rect rect);
  // Changes with every `setNeedsDisplay`, and differs between any two views
  // that ever lived, so a redraw can tell a changed or new view by it.
  std::uint64_t displayStamp() const { return displayStamp_; }
  // The part of the view's own drawing changed since its stamp was `stamp`
  // (bounds space); none when all of it may have, or when that is too long
  // ago to tell.
  std::optional<Rect> changedRectSince(std::uint64_t stamp) const;
  // The window at the root of the tree; none when the view is not in one.
  std::shared_ptr<Window> window() const;
  ViewController* viewController() const { return viewController_; }

  // Applies `changes` at once and animates how frames, bounds and alphas set
  // inside them move there over `duration` seconds; `completion` runs on the
  // main run loop when the animation ends.
  static void animate(double duration, std::function<void()> changes,
                      std::function<void(bool finished)> completion = {});
  // Applies `changes` without animating, also inside an animation block.
  static void performWithoutAnimation(const std::function<void()>& changes);

 protected:
  // The size or bounds origin changed (layout of subviews, visible cells).
  virtual void boundsDidChange() {}
  // Moved into or out of a window.
  virtual void didMoveToWindow() {}

 private:
  friend class ViewController;
  template <typename T>
  struct Animation {
    T from;
    T to;
    dispatch::TimePoint start;
    dispatch::Duration duration;
  };
  template <typename T>
  static T presentationValue(const std::optional<Animation<T>>& animation, const T& model);
  template <typename T>
  static void record(std::optional<Animation<T>>& animation, const T& from, const T& to);

  void applyFrame(Rect frame);
  void applyBounds(Rect bounds);
  void notifyMovedToWindow();
  // A subtree moved in the drawing order: all of it is drawn anew.
  void setSubtreeNeedsDisplay();
  // A frame is due, though this view's own drawing stays as it was, or has
  // changed only in part when `inPart`.
  void markWindowNeedsDisplay(bool inPart = false) const;

  Point origin_;  // the frame's origin
  Size size_;
  Point boundsOrigin_;
  std::optional<Animation<Rect>> frameAnimation_;
  std::optional<Animation<Rect>> boundsAnimation_;
  std::optional<Animation<double>> alphaAnimation_;
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;  // the superview owns this view, so it outlives the link
  bool hidden_ = false;
  double alpha_ = 1;
  std::optional<Color> backgroundColor_;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  std::unique_ptr<Layer> layer_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  ViewController* viewController_ = nullptr;
  std::uint64_t displayStamp_;
  // The changes of a part since the last change of all, oldest first, each
  // with the stamp it moved on from.
  struct PartChange {
    std::uint64_t from;
    Rect rect;
  };
  std::vector<PartChange> partChanges_;
};

}  // namespace ui
