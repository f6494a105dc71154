#include "platform/ui/AnimationView.h"

#include <rlottie.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace ui {

AnimationView::AnimationView(const std::string& name) {
  if (auto path = foundation::Bundle::main().path(name, "json")) {
    // The model is cached by path, so later views of the same file share it.
    animation_ = rlottie::Animation::loadFromFile(path->string(), true);
  }
  if (animation_) {
    frameRate_ = animation_->frameRate();
    frameCount_ = animation_->totalFrame();
    if (!(frameRate_ > 0) || frameCount_ == 0)
      animation_.reset();
  }
  if (!animation_) {
    frameRate_ = 0;
    frameCount_ = 0;
  }
}

AnimationView::~AnimationView() = default;

void AnimationView::setAnimationSpeed(double speed) {
  // The frames so far were made at the old speed; the new one counts from here.
  anchorFrame_ = currentFrame();
  anchorTime_ = dispatch::Clock::current().now();
  speed_ = speed;
  frameTimer_.reset();
  updateFrameTimer();
}

void AnimationView::play() {
  if (!animation_)
    return;
  observeApplication();
  if (playing_)
    return;
  if (loopMode_ == LoopMode::playOnce && anchorFrame_ >= frameCount_ - 1)
    anchorFrame_ = 0;
  playing_ = true;
  pausedInBackground_ = false;
  anchorTime_ = dispatch::Clock::current().now();
  updateFrameTimer();
}

void AnimationView::pause() {
  pausedInBackground_ = false;
  stopAdvancing();
  updateFrameTimer();
}

void AnimationView::stopAdvancing() {
  anchorFrame_ = currentFrame();
  anchorTime_ = dispatch::Clock::current().now();
  playing_ = false;
  showFrame(frameNow());
}

double AnimationView::currentFrame() const {
  if (!playing_)
    return anchorFrame_;
  const double elapsed =
      std::chrono::duration<double>(dispatch::Clock::current().now() - anchorTime_).count();
  const double frame = anchorFrame_ + elapsed * frameRate_ * speed_;
  const double count = static_cast<double>(frameCount_);
  if (loopMode_ == LoopMode::loop)
    return std::fmod(std::max(frame, 0.0), count);
  return std::clamp(frame, 0.0, count - 1);
}

std::size_t AnimationView::frameNow() const {
  // The clock counts whole nanoseconds, so a tick on time can fall a hair
  // short of the frame it is for.
  constexpr double kTickTolerance = 1e-6;
  if (frameCount_ == 0)
    return 0;
  const auto frame = static_cast<std::size_t>(currentFrame() + kTickTolerance);
  return loopMode_ == LoopMode::loop ? frame % frameCount_ : std::min(frame, frameCount_ - 1);
}

void AnimationView::observeApplication() {
  if (observingApplication_)
    return;
  auto self = std::static_pointer_cast<AnimationView>(shared_from_this());
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(self, Application::didEnterBackgroundNotification,
                     &AnimationView::applicationDidEnterBackground);
  center.addObserver(self, Application::willEnterForegroundNotification,
                     &AnimationView::applicationWillEnterForeground);
  observingApplication_ = true;
}

void AnimationView::applicationDidEnterBackground(const foundation::Notification&) {
  if (!playing_)
    return;
  stopAdvancing();
  pausedInBackground_ = backgroundBehavior_ == BackgroundBehavior::pauseAndRestore;
  updateFrameTimer();
}

void AnimationView::applicationWillEnterForeground(const foundation::Notification&) {
  if (pausedInBackground_)
    play();
}

void AnimationView::updateFrameTimer() {
  if (!playing_ || !window() || !(speed_ > 0)) {
    frameTimer_.reset();
    return;
  }
  if (!frameTimer_)
    startFrameTimer();
}

void AnimationView::startFrameTimer() const {
  std::weak_ptr<AnimationView> weak =
      std::static_pointer_cast<AnimationView>(std::const_pointer_cast<View>(shared_from_this()));
  frameTimer_ = dispatch::RunLoop::main().scheduleRepeating(
      dispatch::seconds(1 / (frameRate_ * speed_)), [weak] {
        if (auto view = weak.lock())
          view->frameTick();
      });
}

void AnimationView::frameTick() {
  if (loopMode_ == LoopMode::playOnce && currentFrame() >= frameCount_ - 1) {
    stopAdvancing();
    frameTimer_.reset();
    return;
  }
  if (!isShownOnScreen()) {
    frameTimer_.reset();
    // Nor does it keep its frames' pixels while hidden.
    frames_.reset();
    return;
  }
  showFrame(frameNow());
}

void AnimationView::showFrame(std::size_t frame) {
  if (!animation_ || frame == shownFrame_)
    return;
  shownFrame_ = frame;
  // Not drawn yet, it is drawn whole when it is.
  if (!frames_) {
    setNeedsDisplay();
    return;
  }
  const AnimationFrames::Box changed = frames_->show(frame);
  if (!changed.isEmpty())
    setNeedsDisplay(boundsOf(changed));
}

Rect AnimationView::boundsOf(AnimationFrames::Box box) const {
  // Drawn scaled a hair and filtered, a pixel reaches into its neighbours.
  constexpr int kReach = 1;
  const Rect area = bounds();
  const double across = area.width() / frames_->width();
  const double down = area.height() / frames_->height();
  return {area.minX() + (box.x0 - kReach) * across, area.minY() + (box.y0 - kReach) * down,
          (box.x1 - box.x0 + 2 * kReach) * across, (box.y1 - box.y0 + 2 * kReach) * down};
}

bool AnimationView::isShownOnScreen() const {
  for (const View* view = this; view; view = view->superview().get()) {
    if (view->isHidden() || view->alpha() < 0.01)
      return false;
  }
  return true;
}

void AnimationView::drawContent(Canvas& canvas) const {
  if (!animation_)
    return;
  const Rect area = bounds();
  const int width = static_cast<int>(std::lround(area.width() * canvas.pixelsPerPoint()));
  const int height = static_cast<int>(std::lround(area.height() * canvas.pixelsPerPoint()));
  if (width <= 0 || height <= 0)
    return;
  // Drawn means shown again: frames resume where a hidden ancestor stopped
  // them, from where the clock is now. A view shown again is drawn whole;
  // were only a part of it drawn now, the next frame draws the rest.
  if (playing_ && !frameTimer_ && speed_ > 0 && window()) {
    startFrameTimer();
    if (frameNow() != shownFrame_) {
      shownFrame_ = frameNow();
      const_cast<AnimationView*>(this)->setNeedsDisplay();
    }
  }
  if (!frames_ || frames_->width() != width || frames_->height() != height) {
    rlottie::Animation* animation = animation_.get();
    auto draw = [animation](std::size_t frame, std::uint32_t* pixels, int across, int down,
                            int stride) {
      rlottie::Surface surface(pixels, static_cast<std::size_t>(across),
                               static_cast<std::size_t>(down), static_cast<std::size_t>(stride));
      animation->renderSync(frame, surface);
    };
    frames_ = std::make_unique<AnimationFrames>(draw, frameCount_, width, height);
  }
  frames_->show(shownFrame_);
  canvas.drawImage(*frames_->image(), area, ContentMode::scaleToFill);
}

}  // namespace ui
