#include "platform/desktop/Desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A real desktop window on SDL's offscreen driver, on a manual clock.
class DesktopTest : public testing::Test {
 protected:
  // SDL loads D-Bus itself and unloads it at SDL_Quit, so what D-Bus keeps to
  // the end (at start-up and while events are pumped) is a leak the checker
  // cannot even name. These tests check behaviour; the headless ones check
  // our allocations.
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    dispatch::Clock::install(clock);
    auto started = desktop::Desktop::start(desktop::DisplayMode::window);
    ASSERT_TRUE(started) << started.error().localizedDescription;
    desktop = std::move(*started);
    window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    window.reset();
    desktop.reset();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }

  // The red of a pixel on screen, read back from the window's surface.
  int shownRed(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(desktop->window()->windowID()));
    EXPECT_NE(surface, nullptr) << SDL_GetError();
    if (surface == nullptr)
      return -1;
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    std::uint8_t red = 0, green = 0, blue = 0;
    SDL_GetRGB(pixel, surface->format, &red, &green, &blue);
    return red;
  }

  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>();
  std::unique_ptr<desktop::Desktop> desktop;
  std::shared_ptr<ui::Window> window;
};

TEST_F(DesktopTest, OpensAWindowOfTheScreenAtItsScale) {
  ASSERT_EQ(desktop->mode(), desktop::DisplayMode::window);
  const ui::Screen& screen = ui::Screen::main();
  EXPECT_EQ(desktop->window()->pixelWidth(), screen.bounds().width() * screen.scale());
  EXPECT_EQ(desktop->window()->pixelHeight(), screen.bounds().height() * screen.scale());

  // The pasteboard is the system clipboard while the desktop runs, memory after.
  ui::Pasteboard::general().setString("copied");
  EXPECT_EQ(ui::Pasteboard::general().string(), "copied");
  desktop.reset();
  EXPECT_EQ(ui::Pasteboard::general().string(), std::nullopt);
}

TEST_F(DesktopTest, RedrawsOnlyWhenNeededAtMostSixtyTimesASecond) {
  dispatch::RunLoop& loop = dispatch::RunLoop::main();
  loop.runUntilIdle();
  EXPECT_FALSE(window->needsDisplay()) << "the first frame is drawn at once";

  window->markNeedsDisplay();
  loop.runUntilIdle();
  EXPECT_TRUE(window->needsDisplay()) << "too soon after the last frame";
  clock->advance(dispatch::seconds(1.0 / 60));
  loop.runUntilIdle();
  EXPECT_FALSE(window->needsDisplay());

  // Nothing changes: nothing runs, however long.
  clock->advance(dispatch::seconds(10));
  EXPECT_EQ(loop.runUntilIdle(), 0u);
  EXPECT_FALSE(window->needsDisplay());
}

TEST_F(DesktopTest, TheLastFrameOfAFadeIsOnScreenOnceItEnds) {
  dispatch::RunLoop& loop = dispatch::RunLoop::main();
  window->setBackgroundColor(ui::Color::white());
  auto dimming = std::make_shared<ui::View>(window->bounds());
  dimming->setBackgroundColor(ui::Color::black());
  dimming->setAlpha(0);
  window->addSubview(dimming);
  loop.runUntilIdle();
  EXPECT_EQ(shownRed(10, 10), 255);

  ui::View::animate(0.25, [&] { dimming->setAlpha(0.6); });
  // A busy loop turns every 0.1 s: the fade ends between two frames.
  for (int turn = 0; turn < 3; ++turn) {
    clock->advance(dispatch::seconds(0.1));
    loop.runUntilIdle();
  }
  EXPECT_NEAR(shownRed(10, 10), 102, 1) << "white under black at 0.6";

  // Then the window is idle: no frame is due, however long.
  clock->advance(dispatch::seconds(10));
  EXPECT_EQ(loop.runUntilIdle(), 0u);
}

TEST_F(DesktopTest, WorkFromAnotherThreadEndsTheEventWait) {
  dispatch::RunLoop& loop = dispatch::RunLoop::main();
  loop.runUntilIdle();
  bool ran = false;
  // No timer is due: the loop sleeps in SDL's wait until the block comes.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.perform([&] {
      ran = true;
      loop.stop();
    });
  });
  loop.run();
  poster.join();
  EXPECT_TRUE(ran);
}

}  // namespace
