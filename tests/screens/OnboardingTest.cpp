/*
 * Checks the three onboarding pages against fractions of a 390×844 window, and follows the Next
 * chain from page 1 through pages 2 and 3 to the home screen. Each page is built fresh and made
 * the window's root, then its five subviews are compared with the frames, texts, fonts and colours
 * in a PageCase. The chain test taps through the window and advances the manual clock, both midway
 * through a slide and past its end. settle and tapNext both assume a page's view is shown in the
 * window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "screens/HomeVC.h"
#include "screens/Onboarding1VC.h"
#include "screens/Onboarding2VC.h"
#include "screens/Onboarding3VC.h"
#include "screens/ScreenMetrics.h"
#include "screens/SharedHandles.h"

namespace {

using ui::Rect;

constexpr double W = 390;
constexpr double H = 844;
constexpr double kFontScale = H * 0.00115;

// Frames come from fractions multiplied by doubles, so each edge is compared to within 1e-9 rather
// than exactly.
void expectFrame(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

class OnboardingTest : public testing::Test {
 protected:
  void SetUp() override {
    dispatch::Clock::install(clock);
    window->makeKeyAndVisible();
  }

  void settle() {
    // One second of manual time is long enough for a slide to end, as the checks after each settle
    // rely on.
    clock->advance(dispatch::seconds(1));
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Taps the Next button of a page shown in the window.
  void tapNext(ui::ViewController& page) {
    auto next = std::dynamic_pointer_cast<ui::Button>(page.view()->subviews().at(4));
    ASSERT_TRUE(next);
    // Tapping at the midpoint of the button's frame goes through the window's hit testing, not a
    // direct call to the action.
    window->tap({next->frame().midX(), next->frame().midY()});
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, W, H});
};

struct PageCase {
  // make builds a new page each time. picture is used only as the failure message for the image
  // check.
  std::shared_ptr<ui::ViewController> (*make)();
  std::string picture;
  std::string title;
  double titleSize;
  std::string description;
};

TEST_F(OnboardingTest, EachPageLaysOutItsPictureTextsIndicatorAndNextButton) {
  const PageCase pages[] = {
      {[]() -> std::shared_ptr<ui::ViewController> {
         return std::make_shared<screens::Onboarding1VC>();
       },
       "img_onboarding1", "Just Copy Link", 28,
       "Copy the link of the video you want to share and we\u2019ll do the rest!"},
      {[]() -> std::shared_ptr<ui::ViewController> {
         return std::make_shared<screens::Onboarding2VC>();
       },
       "img_onboarding2", "View Analysis Of The Video", 26,
       "The detailed analysis of the repost video and all the information will be shown to you."},
      {[]() -> std::shared_ptr<ui::ViewController> {
         return std::make_shared<screens::Onboarding3VC>();
       },
       "img_onboarding3", "Save Feature", 28,
       "View the videos you repost and the users who own the videos in the saved section."},
  };
  for (const PageCase& page : pages) {
    SCOPED_TRACE(page.title);
    // Metrics left by another screen must not leak into the page's layout.
    screens::setScreenMetrics(ui::View(Rect{0, 0, 100, 200}));
    auto screen = page.make();
    window->setRootViewController(screen);
    EXPECT_EQ(screens::screenWidth, W);
    EXPECT_EQ(screens::screenHeight, H);

    const auto& views = screen->view()->subviews();
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::white());

    auto picture = std::dynamic_pointer_cast<ui::ImageView>(views[0]);
    ASSERT_TRUE(picture);
    // For example, the picture starts at y = 0.035 × 844 = 29.54 and is 0.45 × 844 = 379.8 tall,
    // across the full width.
    expectFrame(picture->frame(), {0, 0.035 * H, W, 0.45 * H});
    EXPECT_TRUE(picture->image()) << page.picture;

    auto title = std::dynamic_pointer_cast<ui::Label>(views[1]);
    ASSERT_TRUE(title);
    expectFrame(title->frame(), {0.1 * W, 0.525 * H, 0.8 * W, 0.05 * H});
    EXPECT_EQ(title->text(), page.title);
    EXPECT_EQ(title->font(), *ui::Font::named("Avenir-Medium", page.titleSize * kFontScale));
    EXPECT_EQ(title->numberOfLines(), 1);
    EXPECT_EQ(title->textColor(), (ui::Color{0.23, 0.23, 0.23, 1}));

    auto description = std::dynamic_pointer_cast<ui::Label>(views[2]);
    ASSERT_TRUE(description);
    expectFrame(description->frame(), {0.1 * W, 0.58 * H, 0.8 * W, 0.115 * H});
    EXPECT_EQ(description->text(), page.description);
    EXPECT_EQ(description->font(), *ui::Font::named("Avenir-Light", 18 * kFontScale));
    EXPECT_EQ(description->numberOfLines(), 4);

    auto indicator = std::dynamic_pointer_cast<ui::ImageView>(views[3]);
    ASSERT_TRUE(indicator);
    expectFrame(indicator->frame(), {0.45 * W, 0.75 * H, 0.1 * W, 0.005 * H});
    EXPECT_TRUE(indicator->image());

    auto next = std::dynamic_pointer_cast<ui::Button>(views[4]);
    ASSERT_TRUE(next);
    // The Next button spans x = 0.175 × 390 = 68.25 with a width of 0.65 × 390 = 253.5, starting
    // at y = 0.87 × 844 = 734.28.
    expectFrame(next->frame(), {0.175 * W, 0.87 * H, 0.65 * W, 0.065 * H});
    EXPECT_EQ(next->title(ui::ControlState::normal), "Next");
    EXPECT_EQ(next->titleColor(ui::ControlState::normal), ui::Color::white());
    EXPECT_EQ(next->titleFont(), *ui::Font::named("Avenir-Medium", 22 * kFontScale));
    EXPECT_TRUE(next->backgroundImage(ui::ControlState::normal));
  }
}

TEST_F(OnboardingTest, NextLeadsPageByPageSlidingLeftThenEndsOnboardingOnTheHomeScreen) {
  auto page1 = std::make_shared<screens::Onboarding1VC>();
  window->setRootViewController(page1);

  tapNext(*page1);
  auto page2 = std::dynamic_pointer_cast<screens::Onboarding2VC>(page1->presentedViewController());
  ASSERT_TRUE(page2);
  // Each page presents the next one full screen, with a transition animation picked from a left
  // and a right slide.
  EXPECT_TRUE(page2->isTransitionEnabled());
  EXPECT_EQ(page2->modalAnimationType(),
            ui::TransitionAnimation::selectBy(ui::Slide::left, ui::Slide::right));
  EXPECT_EQ(page2->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
  // Mid-slide the new page comes in from the right.
  clock->advance(dispatch::seconds(ui::ViewController::kSlideDuration / 2));
  dispatch::RunLoop::main().runUntilIdle();
  const double midX = page2->view()->presentationFrame().origin.x;
  EXPECT_GT(midX, 0);
  EXPECT_LT(midX, W);
  settle();
  EXPECT_EQ(page2->view()->presentationFrame().origin.x, 0);

  tapNext(*page2);
  auto page3 = std::dynamic_pointer_cast<screens::Onboarding3VC>(page2->presentedViewController());
  ASSERT_TRUE(page3);
  EXPECT_TRUE(page3->isTransitionEnabled());
  settle();

  // The "userFirst" default stays unset until the last page's Next stores the string "userFirst"
  // and presents the home screen.
  EXPECT_FALSE(screens::defaults().object("userFirst"));
  tapNext(*page3);
  EXPECT_EQ(screens::defaults().string("userFirst"), "userFirst");
  auto home = std::dynamic_pointer_cast<screens::HomeVC>(page3->presentedViewController());
  ASSERT_TRUE(home);
  EXPECT_TRUE(home->isTransitionEnabled());
  EXPECT_EQ(home->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
  settle();

  // The pages stay under the home screen.
  EXPECT_EQ(window->rootViewController(), page1);
  EXPECT_EQ(page1->presentedViewController(), page2);
  EXPECT_EQ(page2->presentedViewController(), page3);
}

}  // namespace
