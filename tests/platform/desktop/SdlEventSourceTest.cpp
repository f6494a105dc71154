// The window's event wait on a real X server (Xvfb).
#include "platform/desktop/SdlEventSource.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/desktop/SdlVideo.h"
#include "platform/desktop/X11Connection.h"
#include "platform/dispatch/Clock.h"
#include "tests/support/Patience.h"
#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class SdlEventSourceTest : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // What SDL's X11 driver keeps to SDL_Quit shows as leaks nobody can name.
    __lsan_disable();
#endif
    display_ = testsupport::VirtualDisplay::start();
    if (!display_)
      GTEST_SKIP() << "Xvfb could not start a display; the test needs it";
    display_->showAppsHere();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto video = desktop::SdlVideo::start();
    ASSERT_TRUE(video) << video.error().localizedDescription;
    video_ = std::move(*video);
    window_ = SDL_CreateWindow("Reclip", 0, 0, 200, 200, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(waitForExposure());
  }

  void TearDown() override {
    if (window_ != nullptr)
      SDL_DestroyWindow(window_);
    video_.reset();
    unsetenv("SDL_VIDEODRIVER");
    display_.reset();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }

  bool waitForExposure() {
    const auto end = std::chrono::steady_clock::now() + testsupport::kPatience;
    SDL_Event event;
    while (std::chrono::steady_clock::now() < end) {
      if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_WINDOWEVENT &&
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        return true;
      }
    }
    return false;
  }

  // An event source for the window, with the events that came before it dropped.
  std::unique_ptr<desktop::SdlEventSource> freshSource(desktop::SdlEventSource::Handler handler) {
    auto source = std::make_unique<desktop::SdlEventSource>(std::move(handler),
                                                            desktop::X11Connection::of(window_));
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return source;
  }

  std::optional<testsupport::VirtualDisplay> display_;
  std::unique_ptr<desktop::SdlVideo> video_;
  SDL_Window* window_ = nullptr;
};

// Input already on the connection when the wait begins is taken at once,
// also when the wait's own flush is what reads it off the connection:
// nothing would be left there to end the sleep.
TEST_F(SdlEventSourceTest, InputSentBeforeTheWaitEndsItAtOnce) {
  auto connection = desktop::X11Connection::of(window_);
  ASSERT_TRUE(connection);
  const int fd = connection->fd();
  bool moved = false;
  auto source =
      freshSource([&](const SDL_Event& event) { moved = moved || event.type == SDL_MOUSEMOTION; });

  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("reclip-xdotool-" + std::to_string(getpid()));
  const auto found = testsupport::VirtualDisplay::findWindow("Reclip", scratch);
  ASSERT_TRUE(found) << "no window titled Reclip";
  ASSERT_TRUE(
      testsupport::runToEnd({"xdotool", "mousemove", "--window", found->id, "50", "60"}, scratch));
  std::filesystem::remove(scratch);
  pollfd readable{fd, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1,
                 static_cast<int>(std::chrono::milliseconds(testsupport::kPatience).count())),
            1);
  ASSERT_FALSE(connection->hasQueuedEvents()) << "the motion is to be on the connection, unread";

  const dispatch::TimePoint deadline = dispatch::Clock::current().now() + testsupport::kPatience;
  source->wait(&deadline);
  EXPECT_TRUE(moved);
}

// SDL makes SIGTERM a quit event when it pumps. One that comes while the
// loop is busy (not in the wait a signal would end) is seen by the next
// sleep without end, and within a few of the short sleeps of frames.
TEST_F(SdlEventSourceTest, ASignalThatCameBetweenWaitsEndsTheNextOnes) {
  for (const bool frames : {false, true}) {
    SCOPED_TRACE(frames ? "short sleeps" : "a sleep without end");
    bool quit = false;
    auto source =
        freshSource([&](const SDL_Event& event) { quit = quit || event.type == SDL_QUIT; });
    // A first short sleep, as an animation's frames begin.
    const dispatch::TimePoint soon = dispatch::Clock::current().now() + dispatch::seconds(0.001);
    source->wait(&soon);
    ASSERT_EQ(raise(SIGTERM), 0);
    // Past the patience, a wake-up ends a sleep that did not see the signal.
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
      const auto end = std::chrono::steady_clock::now() + testsupport::kPatience;
      while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
      source->wake();
    });
    while (!quit && !done) {
      const dispatch::TimePoint deadline =
          dispatch::Clock::current().now() + dispatch::seconds(1.0 / 60);
      source->wait(frames ? &deadline : nullptr);
    }
    done = true;
    watchdog.join();
    EXPECT_TRUE(quit);
  }
}

}  // namespace
