/*
 * Tests touch handling on controls in a window. The cases cover button highlight and firing,
 * hit-testing through covering views, target-action bookkeeping, a button inside a view with a tap
 * recognizer, and text field focus and editing. The fixture adds a 100x50 button at (100,100)
 * whose touchUpInside action bumps a shared Counter. Taps at (150,125) land in the button's
 * middle.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::ControlEvent;
using ui::Point;
using ui::Rect;
using ui::TouchPhase;

// The target object that actions call; count records how many times hit ran.
struct Counter {
  int count = 0;
  void hit() { ++count; }
};

class ControlTest : public uitest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    button = std::make_shared<ui::Button>(Rect{100, 100, 100, 50});
    window->addSubview(button);
    counter = std::make_shared<Counter>();
    button->addTarget(counter, &Counter::hit, ControlEvent::touchUpInside);
  }

  std::shared_ptr<ui::Button> button;
  std::shared_ptr<Counter> counter;
};

// Dragging out clears the highlight, and a release outside fires nothing.
TEST_F(ControlTest, FiresOnlyWhenReleasedInsideAndHighlightsWhileInside) {
  window->sendTouch(TouchPhase::began, {150, 125});
  EXPECT_TRUE(button->isHighlighted());
  window->sendTouch(TouchPhase::moved, {300, 400});
  EXPECT_FALSE(button->isHighlighted());
  window->sendTouch(TouchPhase::ended, {300, 400});
  EXPECT_EQ(counter->count, 0);

  window->sendTouch(TouchPhase::began, {150, 125});
  window->sendTouch(TouchPhase::moved, {300, 400});
  // Moving back inside highlights the button again, and releasing there fires once and clears the
  // highlight.
  window->sendTouch(TouchPhase::moved, {110, 110});
  EXPECT_TRUE(button->isHighlighted());
  window->sendTouch(TouchPhase::ended, {110, 110});
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(counter->count, 1);
}

TEST_F(ControlTest, HiddenTransparentAndInertViewsLetTheTapThrough) {
  struct Case {
    const char* name;
    std::function<void(ui::View&)> configure;
    bool reachesButton;
  };
  // A cover is judged by hidden, alpha and interaction. Alpha 0.01 still takes the tap, while
  // alpha 0 does not.
  const Case cases[] = {
      {"visible cover", [](ui::View&) {}, false},
      {"hidden", [](ui::View& v) { v.setHidden(true); }, true},
      {"alpha 0", [](ui::View& v) { v.setAlpha(0); }, true},
      {"alpha 0.01", [](ui::View& v) { v.setAlpha(0.01); }, false},
      {"interaction off", [](ui::View& v) { v.setUserInteractionEnabled(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cover fills the 390x844 window above the button. It is removed after each case so the
    // cases do not stack.
    auto cover = std::make_shared<ui::View>(Rect{0, 0, 390, 844});
    c.configure(*cover);
    window->addSubview(cover);
    const int before = counter->count;
    window->tap({150, 125});
    EXPECT_EQ(counter->count - before, c.reachesButton ? 1 : 0);
    cover->removeFromSuperview();
  }
}

TEST_F(ControlTest, EveryLiveTargetFiresAndAFreedOneDoesNot) {
  auto second = std::make_shared<Counter>();
  auto freed = std::make_shared<Counter>();
  std::weak_ptr<Counter> freedWatch = freed;
  int freedCalls = 0;
  button->addTarget(second, &Counter::hit, ControlEvent::touchUpInside);
  // A cell configured again adds the same target-action again: it still fires once.
  button->addTarget(second, &Counter::hit, ControlEvent::touchUpInside);
  // This target is held weakly, so once freed its closure must not run.
  button->addTarget(
      std::weak_ptr<void>(freed), [&freedCalls] { ++freedCalls; }, ControlEvent::touchUpInside);
  freed.reset();
  ASSERT_TRUE(freedWatch.expired());

  window->tap({150, 125});
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(second->count, 1);
  EXPECT_EQ(freedCalls, 0);
}

TEST_F(ControlTest, ButtonInsideAViewWithATapRecognizerKeepsItsTap) {
  // The container starts at the origin, so moving the button into it leaves the button's window
  // coordinates unchanged.
  auto container = std::make_shared<ui::View>(Rect{0, 0, 390, 844});
  window->addSubview(container);
  container->addSubview(button);
  auto taps = std::make_shared<Counter>();
  auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
  recognizer->addTarget(taps, &Counter::hit);
  container->addGestureRecognizer(recognizer);

  // A tap on the button goes to the button's action, not to the container's recognizer.
  window->tap({150, 125});
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(taps->count, 0);
  // A tap elsewhere in the container reaches the recognizer.
  window->tap({20, 600});
  EXPECT_EQ(taps->count, 1);
}

TEST_F(ControlTest, TextFieldTakesFocusOnTapAndEditsAtTheCaret) {
  auto field = std::make_shared<ui::TextField>(Rect{20, 300, 300, 40});
  window->addSubview(field);
  int shows = 0;
  // The shared int serves only as the observer's owner for the notification center.
  auto observer = std::make_shared<int>();
  foundation::NotificationCenter::defaultCenter().addObserver(
      observer, ui::Keyboard::willShowNotification, [&](const foundation::Notification& n) {
        ++shows;
        const auto frame = ui::Keyboard::rect(n.userInfo.at(ui::Keyboard::frameEndUserInfoKey));
        ASSERT_TRUE(frame);
        // The keyboard's final frame must end at the window's bottom edge, 844.
        EXPECT_EQ(frame->maxY(), 844);
      });

  window->tap({100, 320});
  ASSERT_EQ(window->firstResponder(), field);
  EXPECT_EQ(shows, 1);
  window->sendText("hé");
  // Backspace removes the whole character, leaving "h". "ello" makes "hello", home plus right puts
  // the caret after "h", and "-" gives "h-ello". Paste at the end then gives "h-ello!".
  window->sendKey(ui::Key::backspace);  // the two-byte "é" goes whole
  window->sendText("ello");
  window->sendKey(ui::Key::home);
  window->sendKey(ui::Key::right);
  window->sendText("-");
  window->sendKey(ui::Key::end);
  field->paste("!");
  EXPECT_EQ(field->text(), "h-ello!");

  // Ending editing gives up focus, so there is no first responder and the field stops editing.
  EXPECT_TRUE(window->endEditing(true));
  EXPECT_EQ(window->firstResponder(), nullptr);
  EXPECT_FALSE(field->isEditing());
}

}  // namespace
