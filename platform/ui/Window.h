#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

enum class UserInterfaceStyle { unspecified, light, dark };
enum class Key { backspace, left, right, home, end, returnKey };

// The root of a view tree shown on screen. It holds the root view controller
// and the first responder, and takes the user's input: the desktop (and tests)
// feed touches, text, keys and scrolls through the `send` entry points.
class Window : public View {
 public:
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // Shows `controller`'s view filling the window (loading it now).
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  // The window made key last; none before any.
  static std::shared_ptr<Window> keyWindow();

  UserInterfaceStyle overrideUserInterfaceStyle() const { return interfaceStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style) { interfaceStyle_ = style; }

  // The view taking text input now; none when nothing is focused.
  std::shared_ptr<View> firstResponder() const;
  // Called by a view taking focus, after the previous one resigned; null clears.
  void setFirstResponder(const std::shared_ptr<View>& view);

  // Set by any change to what the window shows.
  bool needsDisplay() const { return needsDisplay_; }
  // The whole window is to be drawn anew (exposed, focus moved).
  void markNeedsDisplay() { setNeedsDisplay(); }
  void clearNeedsDisplay() { needsDisplay_ = false; }
  bool isAnimating() const;
  // Whether the desktop should draw a frame: the window changed, an animation
  // runs, or the last frame caught one midway, whose final state is then due.
  bool needsRedraw() const;
  // Called as the desktop draws a frame of the window as it is now.
  void willDrawFrame();

  // What changed in the window, for a renderer that draws only that. The
  // stamp changes with every change but one to a part of a view's drawing,
  // and differs between any two windows; the views that changed only in
  // part since are listed in order, at most kMostPartChanges of them.
  static constexpr std::size_t kMostPartChanges = 64;
  std::uint64_t wholeChangeStamp() const { return wholeChangeStamp_; }
  const std::vector<const View*>& partlyChangedViews() const { return partlyChanged_; }

  // A pointer event at a point in window coordinates. `began` hit-tests and
  // the view touched keeps the touch until it ends. While a screen is being
  // presented or dismissed, touches are ignored and one in progress is cancelled.
  void sendTouch(TouchPhase phase, Point locationInWindow);
  // Typed text and editing keys, for the first responder.
  void sendText(const std::string& utf8);
  void sendKey(Key key);
  // A wheel turn of `dy` points (positive scrolls the content up) over the
  // scroll view under `locationInWindow`; ignored, as touches are, while a
  // screen is being presented or dismissed.
  void sendScroll(double dy, Point locationInWindow);

  // A tap: `began` then `ended` at one point.
  void tap(Point locationInWindow);

 private:
  friend class View;

  // `changedInPart` is the view whose drawing changed only in part; null
  // for any other change.
  void noteChange(const View* changedInPart);
  void deliverTouch(TouchPhase phase, Point location);
  // Hit-testing uses the final frames, not what is drawn mid-transition.
  bool isInTransition() const;

  std::shared_ptr<ViewController> rootViewController_;
  UserInterfaceStyle interfaceStyle_ = UserInterfaceStyle::unspecified;
  std::weak_ptr<View> firstResponder_;
  bool needsDisplay_ = true;
  std::uint64_t wholeChangeStamp_;
  std::vector<const View*> partlyChanged_;
  bool lastFrameWasAnimating_ = false;
  bool visible_ = false;

  struct TrackedTouch;
  std::unique_ptr<TrackedTouch> tracked_;
};

}  // namespace ui
