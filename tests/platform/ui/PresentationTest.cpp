/*
 * Tests view-controller presentation in a window. The cases cover appearance callbacks, slide
 * transitions and their presentation frames, a screen dismissing itself from its own action,
 * refusal to present twice, the order of an alert's dismissal and its handler, input blocking
 * while screens slide, and the split View::animate makes between model and presentation values.
 * Screen counts viewDidLoad and viewDidAppear calls. Subclasses wire buttons so that a tap can
 * dismiss or present. Time moves only through advance(), so each transition is sampled at chosen
 * points.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Console.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::Rect;

// Counts load and appearance callbacks so tests can check when each runs.
class Screen : public ui::ViewController {
 public:
  void viewDidLoad() override { ++loads; }
  void viewDidAppear(bool) override { ++appearances; }
  int loads = 0;
  int appearances = 0;
};

// A screen whose back button dismisses it.
class BackScreen : public Screen {
 public:
  void viewDidLoad() override {
    back = std::make_shared<ui::Button>(Rect{0, 0, 100, 100});
    view()->addSubview(back);
    // The button's target is the screen itself, taken from shared_from_this once the screen is
    // owned by a shared_ptr.
    back->addTarget(std::static_pointer_cast<BackScreen>(shared_from_this()),
                    &BackScreen::btnBackClicked, ui::ControlEvent::touchUpInside);
  }
  // Dismisses without animation, from inside the screen's own button action.
  void btnBackClicked() { dismiss(false); }
  std::shared_ptr<ui::Button> back;
};

// A screen with a button in its top left corner that counts its taps and
// presents `next` when set, and a scroll view below it.
class TapScreen : public Screen {
 public:
  void viewDidLoad() override {
    button = std::make_shared<ui::Button>(Rect{0, 0, 100, 100});
    view()->addSubview(button);
    button->addTarget(std::static_pointer_cast<TapScreen>(shared_from_this()), &TapScreen::tapped,
                      ui::ControlEvent::touchUpInside);
    scroller = std::make_shared<ui::ScrollView>(Rect{0, 200, 390, 400});
    scroller->setContentSize({390, 2000});
    view()->addSubview(scroller);
  }
  void tapped() {
    ++taps;
    // Presents `next` animated when it is set; otherwise the tap is only counted.
    if (next)
      present(next, true);
  }
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<ui::ScrollView> scroller;
  std::shared_ptr<ui::ViewController> next;
  int taps = 0;
};

class PresentationTest : public uitest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    root = std::make_shared<Screen>();
    // Installing the root loads it and makes it appear once.
    window->setRootViewController(root);
  }
  std::shared_ptr<Screen> root;
};

TEST_F(PresentationTest, ScreenBelowAppearsAgainAfterDismissal) {
  EXPECT_EQ(root->loads, 1);
  EXPECT_EQ(root->appearances, 1);
  auto top = std::make_shared<Screen>();
  root->present(top, true);
  EXPECT_EQ(root->presentedViewController(), top);
  EXPECT_EQ(top->presentingViewController(), root);
  advance(ui::ViewController::kCoverDuration);
  EXPECT_EQ(top->appearances, 1);

  top->dismiss(true);
  // The screen below appears again only after the cover animation finishes.
  EXPECT_EQ(root->appearances, 1);
  advance(ui::ViewController::kCoverDuration);
  EXPECT_EQ(root->appearances, 2);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // Once dismissed, the top screen's view is no longer in the window.
  EXPECT_FALSE(top->view()->window());
}

TEST_F(PresentationTest, SlidesInTowardsTheLeftAndOutTowardsTheRight) {
  auto top = std::make_shared<Screen>();
  top->setModalAnimationType(ui::TransitionAnimation::selectBy(ui::Slide::left, ui::Slide::right));
  top->setTransitionEnabled(true);
  root->present(top, true);
  const auto& view = top->view();
  // The model frame is final at once; only the presentation frame moves.
  EXPECT_EQ(view->frame(), window->bounds());  // the model is final at once
  advance(ui::ViewController::kSlideDuration / 2);
  // Halfway through presenting, the new screen is still partly off the right edge and the one
  // below has moved left.
  EXPECT_GT(view->presentationFrame().minX(), 0);
  EXPECT_LT(view->presentationFrame().minX(), 390);
  EXPECT_LT(root->view()->presentationFrame().minX(), 0);
  EXPECT_TRUE(window->isAnimating());
  advance(ui::ViewController::kSlideDuration / 2);
  EXPECT_EQ(view->presentationFrame(), window->bounds());
  EXPECT_FALSE(window->isAnimating());

  top->dismiss(true);
  advance(ui::ViewController::kSlideDuration / 2);
  // Halfway through dismissing, the top screen moves right again while the screen below returns
  // from the left.
  EXPECT_GT(view->presentationFrame().minX(), 0);
  EXPECT_LT(root->view()->presentationFrame().minX(), 0);
  advance(ui::ViewController::kSlideDuration / 2);
  EXPECT_EQ(root->view()->presentationFrame(), window->bounds());
}

TEST_F(PresentationTest, ActionThatDismissesItsOwnScreenIsSafe) {
  auto top = std::make_shared<BackScreen>();
  std::weak_ptr<BackScreen> watch = top;
  root->present(top, false);
  // Dropping the test's reference leaves the presentation holding the screen. The screen must
  // survive its own back action and be freed after it.
  top.reset();
  window->tap({50, 50});
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(root->appearances, 2);
}

TEST_F(PresentationTest, PresentingTwiceIsRefused) {
  root->present(std::make_shared<Screen>(), false);
  auto second = std::make_shared<Screen>();
  // With a screen already presented, a second one is not shown and its view is never loaded.
  root->present(second, false);
  EXPECT_NE(root->presentedViewController(), second);
  EXPECT_FALSE(second->isViewLoaded());
}

TEST_F(PresentationTest, AlertActionDismissesThenRunsItsHandler) {
  auto alert = std::make_shared<ui::AlertController>("Ops!", "Sorry!");
  bool handled = false;
  alert->addAction({"Okay", ui::AlertActionStyle::defaultStyle, [&] {
                      handled = true;
                      EXPECT_EQ(root->presentedViewController(), nullptr);
                    }});
  root->present(alert, true);
  advance(ui::ViewController::kFadeDuration);
  // An alert fades in over the screen below without removing that screen's view from the window.
  EXPECT_TRUE(root->view()->window());  // an alert leaves the screen below in place
  ASSERT_EQ(alert->actionButtons().size(), 1u);
  const auto& okay = alert->actionButtons()[0];
  // The tap lands 5 points inside the action button's top-left corner, converted to window
  // coordinates.
  window->tap(okay->convert(okay->bounds(), nullptr).origin + ui::Point{5, 5});
  // The handler waits for the fade-out to end, and by then the alert is no longer presented.
  EXPECT_FALSE(handled);
  advance(ui::ViewController::kFadeDuration);
  EXPECT_TRUE(handled);
  // An alert's dismissal does not make the screen below appear again.
  EXPECT_EQ(root->appearances, 1);
}

TEST_F(PresentationTest, InputWhileAScreenSlidesInOrOutIsIgnored) {
  auto below = std::make_shared<TapScreen>();
  window->setRootViewController(below);
  auto top = std::make_shared<TapScreen>();
  top->setModalAnimationType(ui::TransitionAnimation::selectBy(ui::Slide::left, ui::Slide::right));
  top->setTransitionEnabled(true);
  below->next = top;
  const ui::Point onButton{50, 50};
  const ui::Point onScroller{50, 300};
  foundation::Console::Recorder console;

  // A double tap: the second lands on the screen sliding in, where its button will be.
  window->tap(onButton);
  // The second tap of the double tap arrives as the slide starts, and the one halfway lands where
  // the new screen's button will be. Neither may reach either screen.
  window->tap(onButton);
  advance(ui::ViewController::kSlideDuration / 2);
  window->tap(onButton);
  advance(ui::ViewController::kSlideDuration / 2);
  EXPECT_EQ(below->taps, 1);
  EXPECT_EQ(top->taps, 0);

  // Sliding out, the screen below lies under the finger: no tap, wheel or drag reaches it.
  top->dismiss(true);
  advance(ui::ViewController::kSlideDuration / 2);
  window->tap(onButton);
  window->sendScroll(100, onScroller);
  window->sendTouch(ui::TouchPhase::began, onScroller);
  window->sendTouch(ui::TouchPhase::moved, onScroller - ui::Point{0, 100});
  advance(ui::ViewController::kSlideDuration / 2);
  window->sendTouch(ui::TouchPhase::ended, onScroller - ui::Point{0, 100});
  EXPECT_EQ(below->taps, 1);
  EXPECT_EQ(below->scroller->contentOffset().y, 0);
  EXPECT_EQ(below->presentedViewController(), nullptr);
  // The failure message reads front() only when the expectation fails, that is, when lines exist.
  EXPECT_TRUE(console.lines().empty()) << console.lines().front();

  // Once the screen is back, its input is too.
  window->sendScroll(100, onScroller);
  // After the slide ends, the wheel scrolls again.
  EXPECT_EQ(below->scroller->contentOffset().y, 100);
  // Clearing `next` makes this tap only count, without presenting again.
  below->next = nullptr;
  window->tap(onButton);
  EXPECT_EQ(below->taps, 2);

  // A press held as a screen starts to slide in is cancelled: its release taps nothing.
  window->sendTouch(ui::TouchPhase::began, onButton);
  EXPECT_TRUE(below->button->isHighlighted());
  // Presenting cancels the press already in progress, so its highlight clears on the next move.
  below->present(top, true);
  window->sendTouch(ui::TouchPhase::moved, onButton);
  EXPECT_FALSE(below->button->isHighlighted());
  advance(ui::ViewController::kSlideDuration);
  window->sendTouch(ui::TouchPhase::ended, onButton);
  // Released after the slide, the cancelled press taps neither screen.
  EXPECT_EQ(below->taps, 2);
  EXPECT_EQ(top->taps, 0);
}

class AnimationTest : public uitest::WindowTest {};

// The model takes the end values at once. The presentation values reach halfway at half time, with
// 1e-9 tolerance, so the interpolation is linear at that point. The completion gets true once the
// full second has passed.
TEST_F(AnimationTest, ModelIsFinalAtOnceAndCompletionRunsAfterTheDuration) {
  auto view = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
  window->addSubview(view);
  bool finished = false;
  ui::View::animate(
      1.0,
      [&] {
        view->setFrame({100, 0, 100, 100});
        view->setAlpha(0);
      },
      [&](bool done) { finished = done; });
  EXPECT_EQ(view->frame().minX(), 100);
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->presentationFrame().minX(), 0);
  advance(0.5);
  EXPECT_NEAR(view->presentationFrame().minX(), 50, 1e-9);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-9);
  EXPECT_FALSE(finished);
  advance(0.5);
  EXPECT_TRUE(finished);
  EXPECT_EQ(view->presentationFrame().minX(), 100);
  EXPECT_FALSE(window->isAnimating());
}

}  // namespace
