/*
 * Each window test runs on a manual clock, so scheduled work fires only when advance moves time
 * and drains the main run loop.
 */
#include "tests/platform/ui/UiTestSupport.h"

#include "platform/dispatch/RunLoop.h"

namespace uitest {

void WindowTest::SetUp() {
  clock = std::make_shared<dispatch::ManualClock>();
  dispatch::Clock::install(clock);
  dispatch::RunLoop::main();
  window = std::make_shared<ui::Window>(ui::Rect{0, 0, 390, 844});
  window->makeKeyAndVisible();
}

void WindowTest::advance(double seconds) {
  clock->advance(dispatch::seconds(seconds));
  dispatch::RunLoop::main().runUntilIdle();
}

}  // namespace uitest
