#pragma once

#include <memory>

#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/InputRouter.h"
#include "platform/desktop/SdlVideo.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Result.h"

namespace desktop {

enum class DisplayMode { window, headless };

// The app's presence on the desktop for one run: a window showing the key
// `ui::Window` at the main screen's size and scale, its input, and the system
// clipboard as the general pasteboard. Redraws only when the ui window asks
// for it (a change, or an animation running or just ended), at most 60 times
// a second, and otherwise sleeps in the event wait. Headless, it opens no
// window and starts no SDL video; the run loop runs all the same. Undoes its
// installs when destroyed.
class Desktop {
 public:
  static constexpr double kFramesPerSecond = 60;

  // Headless when $RECLIP_HEADLESS is "1", else a window.
  static DisplayMode modeFromEnvironment();
  static foundation::Result<std::unique_ptr<Desktop>> start(DisplayMode mode);
  static foundation::Result<std::unique_ptr<Desktop>> start() {
    return start(modeFromEnvironment());
  }
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  DisplayMode mode() const { return window_ ? DisplayMode::window : DisplayMode::headless; }
  // Where focus, close and input events go; tests feed it directly.
  InputRouter& input() { return input_; }
  // None when headless.
  DesktopWindow* window() const { return window_.get(); }

 private:
  Desktop(std::unique_ptr<SdlVideo> video, std::unique_ptr<DesktopWindow> window,
          double pixelsPerPoint);

  void install();
  // At the end of each run-loop turn: draws when due, or wakes the loop for
  // the next frame time.
  void redrawIfNeeded();
  void wakeAt(dispatch::TimePoint time);

  std::unique_ptr<SdlVideo> video_;
  std::unique_ptr<DesktopWindow> window_;
  InputRouter input_;
  int turnObserver_ = 0;
  dispatch::TimePoint nextFrame_{};
  dispatch::TimePoint frameTimerDue_{};
  std::unique_ptr<dispatch::Timer> frameTimer_;
  bool reportedDrawFailure_ = false;
};

}  // namespace desktop
