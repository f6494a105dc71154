/*
 * Tests the desktop InputRouter, which turns SDL events into the UI's touches, scrolling, text
 * editing and keyboard notifications. The router divides pixel coordinates by its scale of 2 to
 * find points in the key window. The helpers build minimal SDL events and pass each to
 * router.handle, and advance moves the manual clock and drains the run loop so the keyboard's
 * slide animations progress.
 */
#include "platform/desktop/InputRouter.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardPanel.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// Two pixels a point: pixel (200, 200) is point (100, 100).
constexpr double kScale = 2;

// A key window on a manual clock, and the router at two pixels a point.
class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    // With a manual clock, keyboard animations move only when advance is called.
    dispatch::Clock::install(clock);
    window = std::make_shared<ui::Window>(ui::Rect{0, 0, 390, 844});
    window->makeKeyAndVisible();
  }

  void advance(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Pointer events at a pixel of the window.
  void button(Uint32 type, int x, int y) {
    // Zeroing the event leaves every field not set below at zero.
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    router.handle(event);
  }
  void motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    router.handle(event);
  }
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    router.handle(event);
  }
  void text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copying at most size - 1 bytes into the zeroed array keeps its last byte as the terminator,
    // even when the text is cut short.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    router.handle(event);
  }
  void click(ui::Point point) {
    // The router takes pixels, so points are scaled up first.
    button(SDL_MOUSEBUTTONDOWN, point.x * kScale, point.y * kScale);
    button(SDL_MOUSEBUTTONUP, point.x * kScale, point.y * kScale);
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window;
  desktop::InputRouter router{kScale};
};

TEST_F(InputTest, PointerPressDragAndReleaseAreTouchesInPoints) {
  // The button covers points (100, 100) to (200, 150): pixels (200, 200) to (400, 300).
  auto target = std::make_shared<int>();
  auto tapped = std::make_shared<ui::Button>(ui::Rect{100, 100, 100, 50});
  int taps = 0;
  tapped->addTarget(
      target, [&] { ++taps; }, ui::ControlEvent::touchUpInside);
  window->addSubview(tapped);

  struct Case {
    const char* what;
    std::vector<std::pair<Uint32, SDL_Point>> events;
    int taps;
  };
  // Pixel (210, 210) is point (105, 105) and (390, 290) is (195, 145), both inside the button;
  // pixel (150, 150) is point (75, 75), outside it.
  const Case cases[] = {
      {"press and release inside",
       {{SDL_MOUSEBUTTONDOWN, {210, 210}}, {SDL_MOUSEBUTTONUP, {390, 290}}},
       1},
      {"drag out before the release",
       {{SDL_MOUSEBUTTONDOWN, {210, 210}},
        {SDL_MOUSEMOTION, {600, 600}},
        {SDL_MOUSEBUTTONUP, {600, 600}}},
       0},
      // Inside in pixels of one point a pixel, outside at two.
      {"press beyond the scaled frame",
       {{SDL_MOUSEBUTTONDOWN, {150, 150}}, {SDL_MOUSEBUTTONUP, {150, 150}}},
       0},
      {"release without a press", {{SDL_MOUSEBUTTONUP, {210, 210}}}, 0},
      {"motion without a press", {{SDL_MOUSEMOTION, {210, 210}}, {SDL_MOUSEMOTION, {220, 220}}}, 0},
  };
  for (const Case& c : cases) {
    taps = 0;
    // Motion events fill the motion fields, the others the button fields.
    for (const auto& [type, at] : c.events) {
      if (type == SDL_MOUSEMOTION)
        motion(at.x, at.y);
      else
        button(type, at.x, at.y);
    }
    // Only a press and a release both inside, with no drag out between them, counts as a tap.
    EXPECT_EQ(taps, c.taps) << c.what;
  }
}

TEST_F(InputTest, WheelScrollsTheViewUnderThePointer) {
  auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 390, 400});
  scroll->setContentSize({390, 2000});
  window->addSubview(scroll);

  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.preciseY = -2;  // two notches towards the user
  event.wheel.mouseX = 100 * kScale;
  event.wheel.mouseY = 100 * kScale;
  router.handle(event);
  // A negative preciseY scrolls down: the offset grows by notches times kWheelStep.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 2 * desktop::InputRouter::kWheelStep);

  event.wheel.mouseY = 600 * kScale;  // below the scroll view
  router.handle(event);
  // The offset is unchanged: the wheel reaches only the view under the pointer.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 2 * desktop::InputRouter::kWheelStep);
}

TEST_F(InputTest, FocusedFieldTakesTypingKeysAndPastes) {
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 350, 40});
  window->addSubview(field);
  ui::Pasteboard::general().setString("tiktok.com/v");

  text("ignored");  // nothing focused yet
  // Point (30, 110) lies in the field's frame, x 20 to 370 and y 100 to 140.
  click({30, 110});
  ASSERT_TRUE(field->isEditing());
  text("ab");
  // The backspace below removes é as one character, though it takes two bytes in UTF-8.
  text("é");
  key(SDLK_BACKSPACE);
  key(SDLK_HOME);
  text("<");
  key(SDLK_END);
  key(SDLK_v, KMOD_LCTRL);
  key(SDLK_v);  // a plain v arrives as text, not as a key
  key(SDLK_LEFT);
  key(SDLK_LEFT);
  text("|");
  // "ab" plus "é", then backspace, leaves "ab"; Home and "<" give "<ab"; End and Ctrl+V append the
  // pasteboard text; the plain v adds nothing; two Lefts put the caret before "/v", where "|"
  // goes.
  EXPECT_EQ(field->text(), "<abtiktok.com|/v");
}

TEST_F(InputTest, KeyboardPanelFollowsEditing) {
  // The panel exists before any editing and is placed in the window only when the keyboard shows.
  auto panel = ui::KeyboardPanel::followingKeyboard();
  auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 350, 40});
  window->addSubview(field);
  std::vector<std::pair<std::string, std::optional<ui::Rect>>> posted;
  auto observer = std::make_shared<int>();
  for (const char* name :
       {ui::Keyboard::willShowNotification, ui::Keyboard::willHideNotification}) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        observer, name, [&](const foundation::Notification& notification) {
          // The keyboard frame comes from the userInfo entry; when it is absent, no frame is
          // recorded.
          auto frame = notification.userInfo.find("UIKeyboardFrameEndUserInfoKey");
          posted.emplace_back(notification.name, frame == notification.userInfo.end()
                                                     ? std::nullopt
                                                     : ui::Keyboard::rect(frame->second));
        });
  }

  click({30, 110});
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, "UIKeyboardWillShowNotification");
  ASSERT_TRUE(posted[0].second);
  const ui::Rect keyboard = *posted[0].second;
  // The keyboard sits at the bottom of the 844-point screen, full width, its height between 30%
  // and 45% of the screen: 253.2 to 379.8 points.
  EXPECT_EQ(keyboard.maxY(), 844);
  EXPECT_EQ(keyboard.width(), 390);
  EXPECT_GT(keyboard.height(), 0.3 * 844);
  EXPECT_LT(keyboard.height(), 0.45 * 844);

  // The panel rises from below the screen to the keyboard's frame.
  EXPECT_EQ(panel->superview(), window);
  // The panel is added last, so it lies above every other subview.
  EXPECT_EQ(window->subviews().back(), panel);
  EXPECT_EQ(panel->frame(), keyboard);
  // The model frame is the keyboard's at once, while the presented frame starts off screen at y
  // 844, less one for rounding.
  EXPECT_GE(panel->presentationFrame().minY(), 844 - 1);
  advance(ui::Keyboard::kAnimationDuration / 2);
  // Halfway through, the presented top lies strictly between the screen's bottom and the
  // keyboard's top.
  EXPECT_GT(panel->presentationFrame().minY(), keyboard.minY());
  EXPECT_LT(panel->presentationFrame().minY(), 844);
  advance(ui::Keyboard::kAnimationDuration);
  EXPECT_EQ(panel->presentationFrame(), keyboard);
  // The panel takes the touches on it, as the phone's keyboard does.
  EXPECT_TRUE(window->hitTest({200, keyboard.midY()})->isDescendant(*panel));

  // Ending editing posts will-hide at once; the panel leaves the window only after its slide out.
  window->endEditing(true);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].first, "UIKeyboardWillHideNotification");
  advance(ui::Keyboard::kAnimationDuration);
  EXPECT_EQ(panel->superview(), nullptr);

  // Focus again during the slide out: the panel stays.
  click({30, 110});
  // Focusing again halfway through the slide out must cancel the removal, so two durations later
  // the panel is still in the window at the keyboard's frame.
  window->endEditing(true);
  advance(ui::Keyboard::kAnimationDuration / 2);
  click({30, 110});
  advance(ui::Keyboard::kAnimationDuration * 2);
  EXPECT_EQ(panel->superview(), window);
  EXPECT_EQ(panel->presentationFrame(), keyboard);
}

}  // namespace
