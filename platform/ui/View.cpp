/*
 * Implements views: a tree of views that share ownership of their subviews, with raw pointers back
 * to the superview and the layer's owner. Frame, bounds and alpha setters record an animation
 * whenever an `animate` block is open in `ViewAnimator`; the presentation getters then interpolate
 * it against the shared clock. Every change takes a new display stamp and notifies the `Window` at
 * the root. Partial changes keep a short history, so `changedRectSince` can tell a redraw how much
 * has changed since the stamp it last drew. Hit testing and conversion walk the same origin and
 * bounds-origin offsets.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cassert>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The platform's default curve: slow at both ends.
double easeInOut(double t) {
  // A smoothstep curve: 0 maps to 0, 0.5 to 0.5, 1 to 1, and 0.25 to 0.15625.
  return t * t * (3 - 2 * t);
}

double interpolate(double from, double to, double t) {
  return from + (to - from) * t;
}

// Each of origin and size is interpolated on its own.
Rect interpolate(const Rect& from, const Rect& to, double t) {
  return {interpolate(from.origin.x, to.origin.x, t), interpolate(from.origin.y, to.origin.y, t),
          interpolate(from.width(), to.width(), t), interpolate(from.height(), to.height(), t)};
}

// Views live on the main thread only.
std::uint64_t nextDisplayStamp() {
  // Stamps start at 1 and never repeat, and every view draws from the same counter.
  static std::uint64_t last = 0;
  return ++last;
}

}  // namespace

View::View() : layer_(std::make_unique<Layer>()), displayStamp_(nextDisplayStamp()) {
  // The layer keeps a raw pointer back to the view that owns it.
  layer_->view_ = this;
}

View::View(Rect frame) : View() {
  origin_ = frame.origin;
  size_ = frame.size;
}

View::~View() {
  // Subviews and recognizers may outlive this view through other owners, so their raw back
  // pointers are cleared.
  for (auto& subview : subviews_)
    subview->superview_ = nullptr;
  for (auto& recognizer : gestureRecognizers_)
    recognizer->view_ = nullptr;
}

std::shared_ptr<View> View::superview() const {
  // Null when the superview is not owned by a `shared_ptr`.
  return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

template <typename T>
T View::presentationValue(const std::optional<Animation<T>>& animation, const T& model) {
  if (!animation)
    return model;
  // Past the end, or with a zero duration, the model value is returned. A clock reading before the
  // start clamps to the `from` value. With a duration of 0.3 and 0.15 elapsed, t is 0.5, which
  // eases to halfway.
  const auto elapsed = dispatch::Clock::current().now() - animation->start;
  if (elapsed >= animation->duration || animation->duration.count() <= 0)
    return model;
  const double t = std::max(
      0.0, static_cast<double>(elapsed.count()) / static_cast<double>(animation->duration.count()));
  return interpolate(animation->from, animation->to, easeInOut(t));
}

template <typename T>
void View::record(std::optional<Animation<T>>& animation, const T& from, const T& to) {
  const auto duration = ViewAnimator::shared().currentDuration();
  // Outside an animation block, with a zero duration or with no change, any running animation is
  // dropped, so the value jumps straight to the model.
  if (!duration || duration->count() <= 0 || from == to) {
    animation.reset();
    return;
  }
  animation = Animation<T>{from, to, dispatch::Clock::current().now(), *duration};
}

Rect View::frame() const {
  return {origin_, size_};
}

void View::setFrame(Rect frame) {
  // The on-screen values are read before the change, so a new animation starts from wherever a
  // running one has got to.
  const Rect before = presentationFrame();
  const Rect boundsBefore = presentationBounds();
  // The setter still runs when the frame is unchanged but an animation is running; `record` then
  // sees from equal to to and stops it.
  if (frame == this->frame() && !frameAnimation_)
    return;
  const bool resized = frame.size != size_;
  applyFrame(frame);
  record(frameAnimation_, before, this->frame());
  // Only a resize animates the bounds as well; a move keeps them still.
  if (resized)
    record(boundsAnimation_, boundsBefore, bounds());
}

void View::applyFrame(Rect frame) {
  // Subclasses hear about resizes only, not moves.
  const bool resized = frame.size != size_;
  origin_ = frame.origin;
  size_ = frame.size;
  setNeedsDisplay();
  if (resized)
    boundsDidChange();
}

void View::setBounds(Rect bounds) {
  const Rect frameBefore = presentationFrame();
  const Rect before = presentationBounds();
  if (bounds == this->bounds() && !boundsAnimation_)
    return;
  // The centre stays where it was. A 100x100 view at (0, 0) given a 200x100 bounds moves its
  // origin to (-50, 0). Changing only the bounds origin, as scrolling does, leaves the frame where
  // it is.
  const bool resized = bounds.size != size_;
  applyBounds(bounds);
  record(boundsAnimation_, before, this->bounds());
  if (resized)
    record(frameAnimation_, frameBefore, frame());
}

void View::applyBounds(Rect bounds) {
  const Point centre = center();
  boundsOrigin_ = bounds.origin;
  size_ = bounds.size;
  origin_ = {centre.x - size_.width / 2, centre.y - size_.height / 2};
  setNeedsDisplay();
  boundsDidChange();
}

Point View::center() const {
  return {origin_.x + size_.width / 2, origin_.y + size_.height / 2};
}

void View::setCenter(Point center) {
  setFrame({{center.x - size_.width / 2, center.y - size_.height / 2}, size_});
}

void View::addSubview(std::shared_ptr<View> view) {
  insertSubview(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
  assert(view && view.get() != this && "View::insertSubview needs another view");
  // Whether the view had a window is read before it is detached, so `didMoveToWindow` runs only
  // when that actually changes.
  const bool hadWindow = view->window() != nullptr;
  if (view->superview_ == this) {
    auto& list = subviews_;
    const auto at = std::find(list.begin(), list.end(), view);
    const std::size_t current = static_cast<std::size_t>(at - list.begin());
    list.erase(at);
    // `index` counts positions in the list before the move. Moving b to 3 in [a, b, c, d] gives
    // [a, c, b, d], and an index equal to the list size puts the view last.
    if (index > current)
      --index;
  } else {
    view->removeFromSuperview();
  }
  view->superview_ = this;
  // An index past the end is clamped, so the view is appended.
  subviews_.insert(
      subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  // Only the moved views are drawn anew: this one's own drawing is as it was.
  view->setSubtreeNeedsDisplay();
  if (hadWindow != (view->window() != nullptr))
    view->notifyMovedToWindow();
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View& sibling) {
  // If `sibling` is not a subview, the view is appended on top.
  const auto at = std::find_if(subviews_.begin(), subviews_.end(),
                               [&](const auto& subview) { return subview.get() == &sibling; });
  insertSubview(std::move(view), static_cast<std::size_t>(at - subviews_.begin()));
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  // Views that are not subviews of this view are ignored.
  if (view && view->superview_ == this)
    insertSubview(view, subviews_.size());
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent)
    return;
  const bool hadWindow = window() != nullptr;
  // The window is told before the view is detached, while the view can still reach it, so the area
  // it covered gets redrawn.
  if (hadWindow)
    parent->markWindowNeedsDisplay();
  auto& siblings = parent->subviews_;
  const auto found = std::find_if(siblings.begin(), siblings.end(),
                                  [this](const auto& subview) { return subview.get() == this; });
  assert(found != siblings.end() &&
         "View::removeFromSuperview: not among its superview's subviews");
  // The superview's list may hold the last reference: keep this view alive to the end.
  const std::shared_ptr<View> keep = *found;
  siblings.erase(found);
  superview_ = nullptr;
  if (hadWindow)
    notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  // A copy of the list is walked, so `didMoveToWindow` can add or remove subviews safely.
  for (const auto& subview : std::vector<std::shared_ptr<View>>(subviews_))
    subview->notifyMovedToWindow();
}

bool View::isDescendant(const View& ancestor) const {
  // A view counts as its own descendant.
  for (const View* view = this; view; view = view->superview_) {
    if (view == &ancestor)
      return true;
  }
  return false;
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_)
    return;
  hidden_ = hidden;
  setNeedsDisplay();
}

void View::setAlpha(double alpha) {
  // Values outside 0 to 1 are clamped before the comparison, so 1.5 on an opaque view is no
  // change.
  alpha = std::clamp(alpha, 0.0, 1.0);
  const double before = presentationAlpha();
  if (alpha == alpha_ && !alphaAnimation_)
    return;
  alpha_ = alpha;
  record(alphaAnimation_, before, alpha_);
  setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<Color> color) {
  if (color == backgroundColor_)
    return;
  backgroundColor_ = color;
  setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
  if (mode == contentMode_)
    return;
  contentMode_ = mode;
  setNeedsDisplay();
}

Rect View::presentationFrame() const {
  return presentationValue(frameAnimation_, frame());
}

Rect View::presentationBounds() const {
  return presentationValue(boundsAnimation_, bounds());
}

double View::presentationAlpha() const {
  return presentationValue(alphaAnimation_, alpha_);
}

bool View::hasRunningAnimation() const {
  const auto now = dispatch::Clock::current().now();
  auto running = [now](const auto& animation) {
    return animation && now - animation->start < animation->duration;
  };
  return running(frameAnimation_) || running(boundsAnimation_) || running(alphaAnimation_);
}

void View::drawContent(Canvas&) const {}

std::shared_ptr<View> View::hitTest(Point pointInSelf) {
  // Hidden views, nearly transparent views (alpha below 0.01), views with interaction disabled and
  // points outside are skipped, along with their whole subtree.
  if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(pointInSelf))
    return nullptr;
  // Subviews are tried front to back, so the last one added wins where views overlap.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const View& subview = **it;
    // Into the subview's bounds space. A subview at (10, 20) with bounds origin (0, 100) turns
    // (15, 30) into (5, 110).
    const Point inSubview = pointInSelf - subview.origin_ + subview.boundsOrigin_;
    if (auto hit = (*it)->hitTest(inSubview))
      return hit;
  }
  return shared_from_this();
}

Point View::convert(Point point, const View* to) const {
  // Up to the root in window space, then down into `to`.
  Point inRoot = point;
  // Both walks stop below the root, so the root's own offset is never applied and window space is
  // the root's own coordinate space.
  for (const View* view = this; view->superview_; view = view->superview_)
    inRoot = inRoot - view->boundsOrigin_ + view->origin_;
  if (!to)
    return inRoot;
  Point offset{};
  for (const View* view = to; view->superview_; view = view->superview_)
    offset = offset - view->boundsOrigin_ + view->origin_;
  return inRoot - offset;
}

Rect View::convert(Rect rect, const View* to) const {
  return {convert(rect.origin, to), rect.size};
}

Responder* View::nextResponder() const {
  // A view that has a controller hands events to the controller before its superview.
  if (viewController_)
    return viewController_;
  return superview_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  // The recognizer keeps a raw pointer to the view; the view's destructor clears it.
  recognizer->view_ = this;
  gestureRecognizers_.push_back(std::move(recognizer));
}

bool View::isFirstResponder() const {
  auto window = this->window();
  return window && window->firstResponder().get() == this;
}

bool View::endEditing(bool force) {
  auto window = this->window();
  if (!window)
    return true;
  auto responder = window->firstResponder();
  // With no window, no first responder, or a first responder outside this subtree, there is
  // nothing to end and the call succeeds.
  if (!responder || !responder->isDescendant(*this))
    return true;
  if (responder->resignFirstResponder())
    return true;
  // When the responder refuses to resign, `force` takes first responder away without its consent
  // and the call reports success; without `force` it reports failure.
  if (force)
    window->setFirstResponder(nullptr);
  return force;
}

void View::setNeedsDisplay() {
  // A whole-view redraw covers every earlier partial change, so that history is dropped.
  partChanges_.clear();
  displayStamp_ = nextDisplayStamp();
  markWindowNeedsDisplay();
}

void View::setNeedsDisplay(Rect rect) {
  // A redraw comes once a frame: a few changes cover the stamps it can have seen.
  constexpr std::size_t kKeptChanges = 4;
  // Only the last 4 partial changes are kept; a stamp older than those gets a full redraw.
  if (partChanges_.size() == kKeptChanges)
    partChanges_.erase(partChanges_.begin());
  // Each entry pairs the stamp from before the change with the rect it changed.
  partChanges_.push_back({displayStamp_, rect});
  displayStamp_ = nextDisplayStamp();
  markWindowNeedsDisplay(true);
}

std::optional<Rect> View::changedRectSince(std::uint64_t stamp) const {
  // An unchanged stamp yields an empty rect. Suppose the stamp is 5 and rects r1 then r2 are
  // marked: this records {5, r1} and then {6, r2}, leaving the stamp at 7. Asking since 5 unites
  // r2 and r1; a stamp that is not in the history yields none, meaning the whole view must be
  // redrawn.
  if (stamp == displayStamp_)
    return Rect{};
  Rect changed;
  for (auto change = partChanges_.rbegin(); change != partChanges_.rend(); ++change) {
    changed = changed.united(change->rect);
    if (change->from == stamp)
      return changed;
  }
  return std::nullopt;
}

void View::markWindowNeedsDisplay(bool inPart) const {
  const View* root = this;
  while (root->superview_)
    root = root->superview_;
  // Only a tree whose root is a `Window` is reported. A partial change passes this view, and a
  // whole change passes null.
  if (auto* window = dynamic_cast<const Window*>(root))
    const_cast<Window*>(window)->noteChange(inPart ? this : nullptr);
}

void View::setSubtreeNeedsDisplay() {
  // Every view in the subtree gets a new stamp and loses its partial history.
  setNeedsDisplay();
  for (const auto& subview : subviews_)
    subview->setSubtreeNeedsDisplay();
}

std::shared_ptr<Window> View::window() const {
  const View* root = this;
  while (root->superview_)
    root = root->superview_;
  auto* window = dynamic_cast<const Window*>(root);
  // Null for a view whose tree is not rooted in a window.
  if (!window)
    return nullptr;
  return std::static_pointer_cast<Window>(
      std::const_pointer_cast<View>(window->weak_from_this().lock()));
}

void View::animate(double duration, std::function<void()> changes,
                   std::function<void(bool finished)> completion) {
  // A negative duration is treated as zero. The setters called in `changes` record their
  // animations with this length, and the completion is registered only after the block is closed.
  const auto length = dispatch::seconds(std::max(0.0, duration));
  ViewAnimator::shared().beginBlock(length);
  if (changes)
    changes();
  ViewAnimator::shared().endBlock();
  ViewAnimator::shared().addAnimation(length, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  // The block has no duration, so every value set here jumps and any animation running on it is
  // stopped.
  ViewAnimator::shared().beginBlock(std::nullopt);
  changes();
  ViewAnimator::shared().endBlock();
}

}  // namespace ui
