#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationFrames.h"
#include "platform/ui/View.h"

namespace rlottie {
class Animation;
}

namespace ui {

enum class LoopMode { playOnce, loop };
// What the animation does while the app is in the background: stay paused
// after it returns, or play on from where it paused.
enum class BackgroundBehavior { pause, pauseAndRestore };

// Plays a Lottie animation from the app's resources, drawn by rlottie at the
// view's size in pixels. It moves with the run loop's clock at its own frame
// rate times the speed, one frame a tick, only while it is playing, shown in
// a window and not hidden, so a paused or hidden animation costs nothing.
// Each new frame asks for a redraw of just the pixels that differ from the
// one before.
class AnimationView : public View {
 public:
  // The animation `<name>.json` of the main bundle; a view that draws
  // nothing when the file is missing or is not an animation.
  explicit AnimationView(const std::string& name);
  ~AnimationView() override;

  bool hasAnimation() const { return animation_ != nullptr; }
  // The animation's frames a second and frame count; 0 without an animation.
  double frameRate() const { return frameRate_; }
  std::size_t frameCount() const { return frameCount_; }

  LoopMode loopMode() const { return loopMode_; }
  void setLoopMode(LoopMode mode) { loopMode_ = mode; }
  double animationSpeed() const { return speed_; }
  void setAnimationSpeed(double speed);
  BackgroundBehavior backgroundBehavior() const { return backgroundBehavior_; }
  void setBackgroundBehavior(BackgroundBehavior behavior) { backgroundBehavior_ = behavior; }

  // Plays from the current frame; a finished play-once animation starts over.
  // Playing on already, it changes nothing.
  void play();
  void pause();
  bool isAnimationPlaying() const { return playing_; }
  // The frame shown now, from 0 up to the frame count.
  double currentFrame() const;

  void drawContent(Canvas& canvas) const override;

 protected:
  void didMoveToWindow() override { updateFrameTimer(); }

 private:
  void observeApplication();
  void applicationDidEnterBackground(const foundation::Notification&);
  void applicationWillEnterForeground(const foundation::Notification&);
  // Freezes the position where it is now.
  void stopAdvancing();
  void frameTick();
  void updateFrameTimer();
  void startFrameTimer() const;
  bool isShownOnScreen() const;
  // The frame to show now.
  std::size_t frameNow() const;
  // Shows `frame` from now on, redrawing what differs from the one before.
  void showFrame(std::size_t frame);
  // Where `box` of the frames' pixels lies in bounds space, with the pixels
  // around it that drawing the frame scaled and filtered reaches.
  Rect boundsOf(AnimationFrames::Box box) const;

  std::unique_ptr<rlottie::Animation> animation_;
  double frameRate_ = 0;
  std::size_t frameCount_ = 0;
  LoopMode loopMode_ = LoopMode::playOnce;
  double speed_ = 1;
  BackgroundBehavior backgroundBehavior_ = BackgroundBehavior::pause;

  bool playing_ = false;
  bool pausedInBackground_ = false;
  bool observingApplication_ = false;
  // The frame at `anchorTime_`; playing moves on from there.
  double anchorFrame_ = 0;
  dispatch::TimePoint anchorTime_{};
  // Stopped while hidden; the next draw (shown again) starts it anew.
  mutable std::unique_ptr<dispatch::Timer> frameTimer_;

  // The frame drawn; it moves on only by a tick, a pause or the view being
  // shown again, each of which asks for the redraw.
  mutable std::size_t shownFrame_ = 0;
  // At the pixel size drawn last.
  mutable std::unique_ptr<AnimationFrames> frames_;
};

}  // namespace ui
