#include "platform/ui/AnimationView.h"

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/Bundle.h"
#include "platform/media/Image.h"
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
    setNeedsDisplay();
    return;
  }
  if (!isShownOnScreen()) {
    frameTimer_.reset();
    return;
  }
  setNeedsDisplay();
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
  // Drawn means shown again: frames resume where a hidden ancestor stopped them.
  if (playing_ && !frameTimer_ && speed_ > 0 && window())
    startFrameTimer();
  renderFrame(static_cast<std::size_t>(currentFrame()), width, height);
  canvas.drawImage(*frameImage_, area, ContentMode::scaleToFill);
}

void AnimationView::renderFrame(std::size_t frame, int width, int height) const {
  const bool sameSize = pixels_ && pixels_->width() == width && pixels_->height() == height;
  if (sameSize && renderedFrame_ == frame)
    return;
  if (!sameSize) {
    pixels_ = std::make_shared<media::Image>(width, height);
    frameImage_ = std::make_shared<Image>(pixels_);
  } else {
    std::memset(pixels_->data(), 0, static_cast<std::size_t>(pixels_->stride()) * height);
  }
  rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(pixels_->data()), width, height,
                           pixels_->stride());
  animation_->renderSync(frame, surface);
  renderedFrame_ = frame;
}

}  // namespace ui
