/*
 * Routes a window's input and tracks when it must be redrawn. A touch that begins is hit-tested,
 * and the recognizers on the touched view and its ancestors are gathered into a TrackedTouch held
 * in tracked_ until the touch ends or is cancelled. Each phase goes first to those recognizers,
 * then to the view unless a recognizer has taken the touch. Text and keys go to a focused
 * TextField, and wheel turns go to the nearest enabled ScrollView.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"

namespace ui {
namespace {

// One slot for the whole program; it is weak, so a destroyed window stops being key without being
// told.
std::weak_ptr<Window>& keyWindowSlot() {
  static std::weak_ptr<Window> window;
  return window;
}

// Shared by all windows, so each call, from any window, gives a number no earlier call gave.
std::uint64_t nextWholeChangeStamp() {
  static std::uint64_t last = 0;
  return ++last;
}

}  // namespace

// The touch in progress: the view it went down on and the recognizers that
// watch it. Both are held until it ends, whatever the actions release.
struct Window::TrackedTouch {
  std::shared_ptr<View> view;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  bool viewCancelled = false;
};

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame), wholeChangeStamp_(nextWholeChangeStamp()) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Checking isViewLoaded first means an old controller whose view never loaded is not made to
  // load it just to remove it.
  if (rootViewController_ && rootViewController_->isViewLoaded())
    rootViewController_->view()->removeFromSuperview();
  rootViewController_ = std::move(controller);
  if (!rootViewController_)
    return;
  const auto& view = rootViewController_->view();
  view->setFrame(bounds());
  addSubview(view);
  if (visible_) {
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
  }
}

void Window::makeKeyAndVisible() {
  // Needs the window to be owned by a shared_ptr; the key slot moves even when the window is
  // already visible.
  keyWindowSlot() = std::static_pointer_cast<Window>(shared_from_this());
  // Appearance callbacks go out only on the first showing; a second call just makes the window key
  // again.
  if (visible_)
    return;
  visible_ = true;
  markNeedsDisplay();
  if (rootViewController_) {
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
  }
}

bool Window::isKeyWindow() const {
  return keyWindowSlot().lock().get() == this;
}

std::shared_ptr<Window> Window::keyWindow() {
  return keyWindowSlot().lock();
}

std::shared_ptr<View> Window::firstResponder() const {
  auto responder = firstResponder_.lock();
  // A focused view taken out of the window no longer takes its input.
  if (responder && !responder->isDescendant(*this))
    return nullptr;
  return responder;
}

void Window::setFirstResponder(const std::shared_ptr<View>& view) {
  firstResponder_ = view;
  markNeedsDisplay();
}

void Window::noteChange(const View* changedInPart) {
  needsDisplay_ = true;
  // Up to kMostPartChanges part changes are listed; with 64 already listed, the 65th falls through
  // like a whole change.
  if (changedInPart && partlyChanged_.size() < kMostPartChanges) {
    partlyChanged_.push_back(changedInPart);
    return;
  }
  // A whole change, or one part change too many, empties the list and takes a fresh stamp, so a
  // renderer comparing stamps redraws everything.
  partlyChanged_.clear();
  wholeChangeStamp_ = nextWholeChangeStamp();
}

bool Window::isAnimating() const {
  return ViewAnimator::shared().isAnimating();
}

bool Window::needsRedraw() const {
  return needsDisplay_ || lastFrameWasAnimating_ || isAnimating();
}

void Window::willDrawFrame() {
  needsDisplay_ = false;
  // Read at draw time: if an animation runs now, needsRedraw stays true for the frame after it
  // ends.
  lastFrameWasAnimating_ = isAnimating();
}

bool Window::isInTransition() const {
  // Presented screens' views are the window's own subviews.
  return std::any_of(subviews().begin(), subviews().end(), [](const auto& view) {
    const ViewController* controller = view->viewController();
    return controller && (controller->isBeingPresented() || controller->isBeingDismissed());
  });
}

void Window::sendTouch(TouchPhase phase, Point locationInWindow) {
  // A touch in progress is cancelled once, since delivering cancelled clears tracked_, and the new
  // event is dropped whatever its phase.
  if (isInTransition()) {
    if (tracked_)
      deliverTouch(TouchPhase::cancelled, locationInWindow);
    return;
  }
  // A second began without an end cancels the old touch first, so its view and recognizers are not
  // left mid-gesture.
  if (phase == TouchPhase::began && tracked_)
    deliverTouch(TouchPhase::cancelled, locationInWindow);
  if (phase != TouchPhase::began && !tracked_)
    return;
  if (phase == TouchPhase::began) {
    tracked_ = std::make_unique<TrackedTouch>();
    tracked_->view = hitTest(locationInWindow);
    // A control takes its own taps: tap recognizers of the views around it stay out.
    const bool onControl = dynamic_cast<Control*>(tracked_->view.get()) != nullptr;
    // Walks from the touched view out through its superviews, gathering enabled recognizers
    // innermost first.
    for (View* view = tracked_->view.get(); view; view = view->superview().get()) {
      for (const auto& recognizer : view->gestureRecognizers()) {
        const bool isTap = dynamic_cast<TapGestureRecognizer*>(recognizer.get()) != nullptr;
        // On a control only the ancestors' tap recognizers are skipped; the control's own
        // recognizers and other recognizer kinds still join.
        if (!recognizer->isEnabled() || (onControl && isTap && view != tracked_->view.get()))
          continue;
        recognizer->reset();
        tracked_->recognizers.push_back(recognizer);
      }
    }
  }
  deliverTouch(phase, locationInWindow);
}

void Window::deliverTouch(TouchPhase phase, Point location) {
  // Keeps the window and the touch's views alive while their handlers run.
  const auto self = shared_from_this();
  std::unique_ptr<TrackedTouch> finished;
  // Stays valid after tracked_ is moved into finished below, because finished keeps the object
  // until this function returns.
  TrackedTouch& tracked = *tracked_;
  const Touch touch(std::static_pointer_cast<Window>(self), location, phase, 1);
  for (const auto& recognizer : tracked.recognizers) {
    const auto state = recognizer->state();
    if (state == GestureRecognizer::State::failed || state == GestureRecognizer::State::cancelled)
      continue;
    switch (phase) {
      case TouchPhase::began:
        recognizer->touchesBegan(touch);
        break;
      case TouchPhase::moved:
        recognizer->touchesMoved(touch);
        break;
      case TouchPhase::ended:
        recognizer->touchesEnded(touch);
        break;
      case TouchPhase::cancelled:
        recognizer->touchesCancelled(touch);
        break;
    }
  }
  // Checked after this phase is delivered, so a recognizer that recognizes on this very event
  // takes the touch at once.
  const bool taken = std::any_of(
      tracked.recognizers.begin(), tracked.recognizers.end(), [](const auto& recognizer) {
        return recognizer->hasRecognized() && recognizer->cancelsTouchesInView();
      });
  if (phase == TouchPhase::ended || phase == TouchPhase::cancelled)
    finished = std::move(tracked_);
  if (!tracked.view || tracked.viewCancelled)
    return;
  // On began the view is told even if a recognizer has already taken the touch; after that it is
  // cancelled once, and viewCancelled silences the rest.
  if (taken && phase != TouchPhase::began) {
    tracked.viewCancelled = true;
    tracked.view->touchesCancelled(touch);
    return;
  }
  switch (phase) {
    case TouchPhase::began:
      tracked.view->touchesBegan(touch);
      break;
    case TouchPhase::moved:
      tracked.view->touchesMoved(touch);
      break;
    case TouchPhase::ended:
      tracked.view->touchesEnded(touch);
      break;
    case TouchPhase::cancelled:
      tracked.view->touchesCancelled(touch);
      break;
  }
}

void Window::tap(Point locationInWindow) {
  sendTouch(TouchPhase::began, locationInWindow);
  sendTouch(TouchPhase::ended, locationInWindow);
}

void Window::sendText(const std::string& utf8) {
  if (auto field = std::dynamic_pointer_cast<TextField>(firstResponder()))
    field->insertText(utf8);
}

void Window::sendKey(Key key) {
  auto field = std::dynamic_pointer_cast<TextField>(firstResponder());
  if (!field)
    return;
  switch (key) {
    case Key::backspace:
      field->deleteBackward();
      break;
    case Key::left:
      field->moveCaretLeft();
      break;
    case Key::right:
      field->moveCaretRight();
      break;
    case Key::home:
      field->moveCaretToStart();
      break;
    case Key::end:
      field->moveCaretToEnd();
      break;
    case Key::returnKey:
      field->returnPressed();
      break;
  }
}

void Window::sendScroll(double dy, Point locationInWindow) {
  if (isInTransition())
    return;
  // The innermost scroll view that allows scrolling takes the whole turn; disabled ones pass it
  // outward, and with none found nothing scrolls.
  for (auto view = hitTest(locationInWindow); view; view = view->superview()) {
    if (auto* scrollView = dynamic_cast<ScrollView*>(view.get());
        scrollView && scrollView->isScrollEnabled()) {
      scrollView->scrollBy(dy);
      return;
    }
  }
}

}  // namespace ui
