/*
 * Covers the screen helpers shared across screens. It checks that the global metrics start at zero
 * and are set from a root view, that highlighting is turned off for direct child buttons only,
 * that a text field takes its date picker's date as text, and that presenting a screen forces full
 * screen with a slide-left and slide-right animation driven by a manual clock.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Window.h"
#include "screens/Presentation.h"
#include "screens/ScreenMetrics.h"
#include "screens/ViewExtensions.h"

namespace {

using ui::Rect;

// The metrics are process-wide globals, so this test expects that nothing earlier in the process
// has set them.
TEST(ScreenMetricsTest, ZeroUntilSetThenFromTheRootView) {
  EXPECT_EQ(screens::screenWidth, 0);
  EXPECT_EQ(screens::screenHeight, 0);
  EXPECT_EQ(screens::fontScale, 0);
  EXPECT_EQ(screens::layoutFrame, Rect{});

  screens::setScreenMetrics(ui::View(Rect{0, 0, 390, 844}));
  EXPECT_EQ(screens::screenWidth, 390);
  EXPECT_EQ(screens::screenHeight, 844);
  // For a 390 by 844 view the scale is 0.9706, so a 24-point font becomes 23.2944.
  EXPECT_NEAR(screens::fontScale, 0.9706, 1e-12);
  EXPECT_NEAR(24 * screens::fontScale, 23.2944, 1e-12);
}

TEST(ViewExtensionsTest, DisableButtonHighlightingTouchesOnlyDirectButtons) {
  auto root = std::make_shared<ui::View>();
  auto direct = std::make_shared<ui::Button>();
  auto container = std::make_shared<ui::View>();
  auto nested = std::make_shared<ui::Button>();
  root->addSubview(direct);
  root->addSubview(container);
  container->addSubview(nested);

  // Only buttons that are direct subviews change. The button inside the container keeps its
  // highlighting.
  screens::disableButtonHighlighting(*root);
  EXPECT_FALSE(direct->adjustsImageWhenHighlighted());
  EXPECT_TRUE(nested->adjustsImageWhenHighlighted());
}

TEST(ViewExtensionsTest, DateSelectedWritesThePickersDateOnlyForADatePicker) {
  // UTC makes the picker's date fall on 15 March, whatever the host's zone is.
  setenv("TZ", "UTC", 1);
  tzset();
  auto window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
  auto field = std::make_shared<ui::TextField>(Rect{0, 0, 200, 40});
  // The field is put in a window before it is asked to become first responder.
  window->addSubview(field);

  field->setText("keep");
  // Without a date picker as input view, the field keeps its text.
  screens::dateSelected(*field);
  EXPECT_EQ(field->text(), "keep");

  auto picker = std::make_shared<ui::DatePicker>();
  picker->setDate(foundation::Date(1710494813));  // 2024-03-15
  field->setInputView(picker);
  ASSERT_TRUE(field->becomeFirstResponder());
  screens::dateSelected(*field);
  // The date is written as month/day/year with zero padding, and the field then resigns first
  // responder.
  EXPECT_EQ(field->text(), "03/15/2024");
  EXPECT_FALSE(field->isFirstResponder());
}

class Screen : public ui::ViewController {
 public:
  // Counts viewDidAppear calls, so the test can tell when a screen appears again after the one
  // above it leaves.
  void viewDidAppear(bool) override { ++appearances; }
  int appearances = 0;
};

TEST(PresentationTest, PresentsFullScreenSlidingLeftAndLeavesSlidingRight) {
  auto clock = std::make_shared<dispatch::ManualClock>();
  dispatch::Clock::install(clock);
  auto window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
  window->makeKeyAndVisible();
  auto home = std::make_shared<Screen>();
  window->setRootViewController(home);

  auto next = std::make_shared<Screen>();
  next->setModalPresentationStyle(ui::ModalPresentationStyle::overFullScreen);
  screens::presentScreen(*home, next);
  // The overFullScreen style set beforehand is replaced with fullScreen.
  EXPECT_EQ(next->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
  EXPECT_TRUE(next->isTransitionEnabled());
  EXPECT_EQ(next->modalAnimationType(),
            ui::TransitionAnimation::selectBy(ui::Slide::left, ui::Slide::right));
  EXPECT_EQ(home->presentedViewController(), next);
  EXPECT_TRUE(next->isBeingPresented());  // animated

  // A full slide duration on the manual clock, then a drain, completes the presentation.
  clock->advance(dispatch::seconds(ui::ViewController::kSlideDuration));
  dispatch::RunLoop::main().runUntilIdle();
  EXPECT_EQ(next->view()->frame(), window->bounds());
  EXPECT_EQ(next->appearances, 1);
  next->dismiss(true);
  clock->advance(dispatch::seconds(ui::ViewController::kSlideDuration / 2));
  // Halfway through the dismissal the view has moved to the right of its resting x of 0.
  EXPECT_GT(next->view()->presentationFrame().minX(), 0);  // on its way out to the right
  clock->advance(dispatch::seconds(ui::ViewController::kSlideDuration / 2));
  dispatch::RunLoop::main().runUntilIdle();
  // Home appears twice: once as root and again once next is gone.
  EXPECT_EQ(home->appearances, 2);
}

}  // namespace
