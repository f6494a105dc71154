/*
 * Checks that an animation view, placed like the home screen's loading animation, advances with a
 * manual clock at 60 frames a second, loops or stops after one run, pauses in the background, and
 * schedules no work while paused, hidden or out of the window. The fixture installs the manual
 * clock before building any view, so the view's timers fire only when advance or workDuring moves
 * the clock and drains the main run loop. Rendering at scale 2 and cutting out the animation's
 * pixel rectangle lets tests compare what was drawn.
 */
#include "platform/ui/AnimationView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/media/Image.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kLoading = "98993-three-dots-loading";

// The loading animation as the home screen sets it up, in a container view
// of a key window, on a manual clock.
class AnimationViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the views are made, so any timer they schedule is driven by this clock.
    dispatch::Clock::install(clock);
    window = std::make_shared<ui::Window>(ui::Rect{0, 0, 390, 844});
    window->makeKeyAndVisible();
    container = std::make_shared<ui::View>(window->bounds());
    window->addSubview(container);
    animation = std::make_shared<ui::AnimationView>(kLoading);
    // A box 35% of the screen in each direction, centred because 0.325 + 0.35 / 2 = 0.5: origin
    // (126.75, 274.3), size 136.5 by 295.4.
    animation->setFrame({0.325 * 390, 0.325 * 844, 0.35 * 390, 0.35 * 844});
    animation->setBackgroundColor(ui::Color::clear());
    animation->setLoopMode(ui::LoopMode::loop);
    animation->setAnimationSpeed(1);
    // The background test overrides this for each of its cases.
    animation->setBackgroundBehavior(ui::BackgroundBehavior::pauseAndRestore);
    container->addSubview(animation);
  }

  void advance(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    // Draining after the clock moves lets every timer due by the new time fire, so the frame and
    // redraw marks are current on return.
    dispatch::RunLoop::main().runUntilIdle();
  }

  // Whether the animation asked for a redraw during `seconds`.
  bool redrawsDuring(double seconds) {
    // Clearing first makes the result reflect only marks made during this interval.
    window->clearNeedsDisplay();
    advance(seconds);
    return window->needsDisplay();
  }

  // How many timers and blocks the run loop ran during `seconds`.
  std::size_t workDuring(double seconds) {
    clock->advance(dispatch::seconds(seconds));
    // The count from runUntilIdle is how tests prove an idle view schedules nothing: zero means no
    // timer or block ran.
    return dispatch::RunLoop::main().runUntilIdle();
  }

  // Scale 2 matches the doubling of point coordinates in area().
  std::shared_ptr<media::Image> render() { return renderer.renderImage(*window, 2); }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> container;
  std::shared_ptr<ui::AnimationView> animation;
  render::WindowRenderer renderer;
};

// The bytes of the animation's area in a rendering at scale 2.
std::vector<std::uint8_t> area(const media::Image& image, ui::Rect rect) {
  std::vector<std::uint8_t> bytes;
  // Rows run from minY * 2 to maxY * 2, both truncated; for the fixture's frame, y 274.3 to 569.7
  // gives pixel rows 548 to 1138.
  for (int y = static_cast<int>(rect.minY() * 2); y < static_cast<int>(rect.maxY() * 2); ++y) {
    const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * image.stride();
    // Each pixel takes four bytes, so pixel columns become byte offsets times 4; the stride skips
    // any padding at the end of a row.
    bytes.insert(bytes.end(), row + static_cast<int>(rect.minX() * 2) * 4,
                 row + static_cast<int>(rect.maxX() * 2) * 4);
  }
  return bytes;
}

bool hasInk(const std::vector<std::uint8_t>& bytes) {
  // Starting at index 3 and stepping by 4 reads only the fourth byte of each pixel.
  for (std::size_t i = 3; i < bytes.size(); i += 4) {
    if (bytes[i] != 0)
      return true;  // some alpha
  }
  return false;
}

TEST_F(AnimationViewTest, AdvancesWithTheClockAtItsFrameRateAndLoops) {
  ASSERT_TRUE(animation->hasAnimation());
  EXPECT_EQ(animation->frameRate(), 60);
  const double frames = static_cast<double>(animation->frameCount());
  // At 60 frames a second a loop of about 1.2 s holds about 72 frames; the 0.05 s tolerance
  // accepts 69 to 75.
  EXPECT_NEAR(frames / 60, 1.2, 0.05);

  animation->play();
  EXPECT_TRUE(animation->isAnimationPlaying());
  EXPECT_EQ(animation->currentFrame(), 0);
  // A single tick of 1/60 s must already mark the window for redraw.
  EXPECT_TRUE(redrawsDuring(1.0 / 60));
  // With the tick above this makes 0.5 s in all, which is frame 30.
  advance(0.5 - 1.0 / 60);
  EXPECT_NEAR(animation->currentFrame(), 30, 1e-6);
  animation->play();  // already playing: no jump
  EXPECT_NEAR(animation->currentFrame(), 30, 1e-6);
  advance(1.0);
  // Frame 30 plus 60 more is 90, wrapped by the loop length; with 72 frames that is frame 18.
  EXPECT_NEAR(animation->currentFrame(), std::fmod(90, frames), 1e-6);

  // The drawing follows: the dots look different a quarter of a loop later.
  auto first = render();
  ASSERT_TRUE(first);
  EXPECT_TRUE(hasInk(area(*first, animation->frame())));
  // 0.3 s is 18 frames, about a quarter of a 72-frame loop.
  advance(0.3);
  auto later = render();
  EXPECT_NE(area(*first, animation->frame()), area(*later, animation->frame()));
}

TEST_F(AnimationViewTest, BackgroundPausesAndTheReturnResumesByBehaviour) {
  struct Case {
    ui::BackgroundBehavior behavior;
    bool playsAfterReturn;
  };
  // Both cases run on the same view in turn; each ends paused, and the next starts it with play.
  for (const Case c : {Case{ui::BackgroundBehavior::pauseAndRestore, true},
                       Case{ui::BackgroundBehavior::pause, false}}) {
    animation->setBackgroundBehavior(c.behavior);
    animation->play();
    advance(0.25);
    ui::Application::shared().enterBackground();
    // enterBackground pauses at once, so the frame read here is the one that must stay frozen.
    const double frozen = animation->currentFrame();
    EXPECT_FALSE(animation->isAnimationPlaying());
    // Two seconds with zero work shows no frame timer stays scheduled in the background.
    EXPECT_EQ(workDuring(2), 0u);
    EXPECT_EQ(animation->currentFrame(), frozen);

    ui::Application::shared().enterForeground();
    EXPECT_EQ(animation->isAnimationPlaying(), c.playsAfterReturn);
    EXPECT_EQ(redrawsDuring(0.1), c.playsAfterReturn);
    // With restore, 0.1 s adds 6 frames at 60 a second, wrapped by the loop length; with plain
    // pause the frame stays where it froze.
    EXPECT_NEAR(animation->currentFrame(),
                std::fmod(frozen + (c.playsAfterReturn ? 6 : 0), animation->frameCount()), 1e-6);
    animation->pause();
  }
}

TEST_F(AnimationViewTest, CostsNothingWhilePausedHiddenOrOutOfAWindow) {
  animation->play();
  animation->pause();
  // Pausing right after play must cancel the tick, so one second runs nothing.
  EXPECT_EQ(workDuring(1), 0u);

  animation->play();
  container->setHidden(true);
  advance(1.0 / 60);  // the tick that finds it hidden stops the frames
  EXPECT_EQ(workDuring(1), 0u);
  container->setHidden(false);
  render();  // shown and drawn again: the frames go on
  EXPECT_TRUE(redrawsDuring(1.0 / 60));

  animation->removeFromSuperview();
  // Out of the window the view must not tick.
  EXPECT_EQ(workDuring(1), 0u);
  container->addSubview(animation);
  // Put back in the window, it draws again without a further play call.
  EXPECT_TRUE(redrawsDuring(1.0 / 60));
}

TEST_F(AnimationViewTest, PlaysOnceToTheLastFrameAndStops) {
  animation->setLoopMode(ui::LoopMode::playOnce);
  animation->play();
  // Five seconds is far past a run of about 1.2 s; the extra tick checks that the view stays on
  // its last frame rather than wrapping.
  advance(5);
  advance(1.0 / 60);
  EXPECT_FALSE(animation->isAnimationPlaying());
  // Frames count from 0, so frameCount - 1 is the last one.
  EXPECT_EQ(animation->currentFrame(), animation->frameCount() - 1);
  EXPECT_FALSE(redrawsDuring(1));
  animation->play();  // starts over
  advance(0.5);
  // After the restart, 0.5 s lands on frame 30, as in the first test.
  EXPECT_NEAR(animation->currentFrame(), 30, 1e-6);
}

TEST_F(AnimationViewTest, MissingAnimationShowsNothing) {
  // A name with no animation behind it: hasAnimation is false, play leaves it stopped, and nothing
  // is drawn.
  auto missing = std::make_shared<ui::AnimationView>("no-such-animation");
  missing->setFrame(animation->frame());
  // With the real animation removed, the area holds only what the missing one draws.
  animation->removeFromSuperview();
  container->addSubview(missing);
  EXPECT_FALSE(missing->hasAnimation());
  missing->play();
  EXPECT_FALSE(missing->isAnimationPlaying());
  EXPECT_FALSE(redrawsDuring(1));
  auto image = render();
  ASSERT_TRUE(image);
  EXPECT_FALSE(hasInk(area(*image, missing->frame())));
}

}  // namespace
