/*
 * Presents and dismisses screens over a window. A `Motion` holding start and end frames, alphas
 * and a duration is worked out from the presented controller's settings and then animated through
 * `View::animate`. When a presentation or dismissal ends, its finish step does the bookkeeping and
 * the appearance callbacks. On presentation the links and flags are set first, then the view
 * loads, the will-appear callbacks run, the view is placed at its start and added to the window,
 * and it animates. Dismissal mirrors this and reinserts a covered presenter below the presented
 * view.
 */
#include "platform/ui/ViewController.h"

#include <cassert>
#include <typeinfo>

#include "platform/foundation/Console.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The way a slide moves content, as a unit vector.
Point slideVector(Slide slide) {
  switch (slide) {
    case Slide::left:
      return {-1, 0};
    case Slide::right:
      return {1, 0};
    case Slide::up:
      return {0, -1};
    case Slide::down:
      return {0, 1};
  }
  // Any value outside the four cases gives a zero vector, so nothing shifts.
  return {};
}

Rect shifted(const Rect& rect, Point unit, double factor) {
  // With `factor` -1 the rect moves one full size against the slide: for `Slide::left` (-1,0) and
  // width 320 the offset is +320.
  return rect.offsetBy(unit.x * rect.width() * factor, unit.y * rect.height() * factor);
}

}  // namespace

// Where the presented screen's view (and, for a slide, the screen below)
// starts and ends during a presentation or a dismissal.
struct ViewController::Motion {
  Rect presentedFrom;
  Rect presentedTo;
  double presentedAlphaFrom = 1;
  double presentedAlphaTo = 1;
  std::optional<Rect> presenterFrom;
  std::optional<Rect> presenterTo;
  double duration = 0;
};

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Clears the back link only while the view still names this controller.
  if (view_ && view_->viewController_ == this)
    view_->viewController_ = nullptr;
}

const std::shared_ptr<View>& ViewController::view() {
  if (!view_) {
    loadView();
    assert(view_ && "loadView() must set a view");
    view_->viewController_ = this;
    // Runs once, on first access, because `view_` stays set after that.
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  setView(std::make_shared<View>(Screen::main().bounds()));
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController_ == this)
    view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_)
    view_->viewController_ = this;
}

std::shared_ptr<Window> ViewController::window() const {
  return view_ ? view_->window() : nullptr;
}

Responder* ViewController::nextResponder() const {
  return view_ ? view_->superview_ : nullptr;
}

ViewController::Motion ViewController::presentMotion(const Window& window) const {
  const Rect full = window.bounds();
  Motion motion;
  motion.presentedFrom = motion.presentedTo = full;
  // A slide wins over `transitionStyle_`. For a left slide in a window 320 wide, the presented
  // view goes from x 320 to 0 and the presenter from 0 to -320.
  if (transitionEnabled_ && animationType_.presenting) {
    const Point unit = slideVector(*animationType_.presenting);
    motion.presentedFrom = shifted(full, unit, -1);
    motion.presenterFrom = full;
    motion.presenterTo = shifted(full, unit, 1);
    motion.duration = kSlideDuration;
  } else if (transitionStyle_ == ModalTransitionStyle::crossDissolve) {
    motion.presentedAlphaFrom = 0;
    motion.duration = kFadeDuration;
  } else {
    // Cover starts one full height below: with height 568 it moves from y 568 to 0.
    motion.presentedFrom = full.offsetBy(0, full.height());
    motion.duration = kCoverDuration;
  }
  return motion;
}

ViewController::Motion ViewController::dismissMotion(const Window& window) const {
  const Rect full = window.bounds();
  Motion motion;
  motion.presentedFrom = motion.presentedTo = full;
  // This mirrors the presentation: the presented view leaves in the slide direction, and the
  // presenter comes in from the opposite side.
  if (transitionEnabled_ && animationType_.dismissing) {
    const Point unit = slideVector(*animationType_.dismissing);
    motion.presentedTo = shifted(full, unit, 1);
    motion.presenterFrom = shifted(full, unit, -1);
    motion.presenterTo = full;
    motion.duration = kSlideDuration;
  } else if (transitionStyle_ == ModalTransitionStyle::crossDissolve) {
    motion.presentedAlphaTo = 0;
    motion.duration = kFadeDuration;
  } else {
    motion.presentedTo = full.offsetBy(0, full.height());
    motion.duration = kCoverDuration;
  }
  return motion;
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  assert(controller && controller.get() != this && "present needs another view controller");
  const auto window = this->window();
  // Also refused when `controller` is already presented elsewhere. The completion never runs in
  // these cases.
  if (presented_ || !window || controller->presentingViewController()) {
    foundation::Console::log(std::string("Attempt to present ") + typeid(*controller).name() +
                             " on " + typeid(*this).name() +
                             (presented_ ? " which is already presenting"
                                         : " whose view is not in the window hierarchy"));
    return;
  }
  // These are set before `view()`, so `viewDidLoad` already sees the presenting link and
  // `isBeingPresented`.
  presented_ = controller;
  controller->presenting_ = weak_from_this();
  controller->beingPresented_ = true;
  const auto& view = controller->view();
  const Motion motion = controller->presentMotion(*window);

  controller->viewWillAppear(animated);
  // Only `fullScreen` hides the presenter, so only then does it get disappear callbacks.
  if (controller->coversPresenter())
    viewWillDisappear(animated);
  // The start is set outside any enclosing animation block, so only the motion itself animates.
  View::performWithoutAnimation([&] {
    view->setFrame(animated ? motion.presentedFrom : motion.presentedTo);
    view->setAlpha(animated ? motion.presentedAlphaFrom : motion.presentedAlphaTo);
  });
  window->addSubview(view);
  if (!animated) {
    finishPresenting(controller, animated, std::move(completion));
    return;
  }
  // The captures keep both controllers alive until the animation ends.
  const auto self = shared_from_this();
  animateMotion(motion, *view,
                [self, controller, animated, completion = std::move(completion)]() mutable {
                  self->finishPresenting(controller, animated, std::move(completion));
                });
}

void ViewController::animateMotion(const Motion& motion, View& presentedView,
                                   std::function<void()> done) {
  View::animate(
      motion.duration,
      [&] {
        presentedView.setFrame(motion.presentedTo);
        presentedView.setAlpha(motion.presentedAlphaTo);
        // `presenterTo` is set only for slides, so only a slide moves the presenter.
        if (motion.presenterTo && view_)
          view_->setFrame(*motion.presenterTo);
      },
      [done = std::move(done)](bool) mutable { done(); });
}

void ViewController::finishPresenting(std::shared_ptr<ViewController> presented, bool animated,
                                      std::function<void()> completion) {
  presented->beingPresented_ = false;
  // The presenter leaves the window and is reset to full bounds, because a slide moved it aside.
  if (presented->coversPresenter() && view_) {
    // Covered for good: the screen below leaves the window until it is uncovered.
    view_->removeFromSuperview();
    View::performWithoutAnimation([&] {
      if (auto window = presented->window())
        view_->setFrame(window->bounds());
    });
  }
  presented->viewDidAppear(animated);
  if (presented->coversPresenter())
    viewDidDisappear(animated);
  if (completion)
    completion();
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  if (presented_) {
    dismissPresented(animated, std::move(completion));
    return;
  }
  if (auto presenting = presenting_.lock())
    presenting->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
  // This copy keeps the controller alive even if `presented_` is reset during the nested calls
  // below.
  const auto presented = presented_;
  // A second dismissal while one runs is a no-op, and its completion is dropped.
  if (!presented || presented->beingDismissed_)
    return;
  // What the presented screen shows over itself goes at once.
  if (presented->presented_)
    presented->dismissPresented(false, {});
  presented->beingDismissed_ = true;
  const auto window = presented->window();
  presented->viewWillDisappear(animated);
  const bool uncovers = presented->coversPresenter();
  if (uncovers)
    viewWillAppear(animated);
  // With no window or no animation, everything finishes synchronously. The presenter's view is put
  // back below the presented one first.
  if (!window || !animated) {
    if (window && uncovers && view_)
      window->insertSubviewBelow(view_, *presented->view_);
    finishDismissing(presented, animated, std::move(completion));
    return;
  }
  const Motion motion = presented->dismissMotion(*window);
  if (uncovers && view_) {
    View::performWithoutAnimation(
        [&] { view_->setFrame(motion.presenterFrom.value_or(window->bounds())); });
    window->insertSubviewBelow(view_, *presented->view_);
  }
  const auto self = shared_from_this();
  animateMotion(motion, *presented->view_,
                [self, presented, animated, completion = std::move(completion)]() mutable {
                  self->finishDismissing(presented, animated, std::move(completion));
                });
}

void ViewController::finishDismissing(std::shared_ptr<ViewController> presented, bool animated,
                                      std::function<void()> completion) {
  const bool uncovered = presented->coversPresenter();
  if (const auto& view = presented->view_) {
    view->removeFromSuperview();
    // The alpha goes back to 1, so a faded cross-dissolve view is visible when presented again.
    View::performWithoutAnimation([&] { view->setAlpha(1); });
  }
  presented->beingDismissed_ = false;
  presented->viewDidDisappear(animated);
  // Breaking this link lets the controller be presented again, because `present` refuses one that
  // has a presenting controller.
  presented->presenting_.reset();
  if (presented_ == presented)
    presented_.reset();
  if (uncovered)
    viewDidAppear(animated);
  if (completion)
    completion();
}

}  // namespace ui
