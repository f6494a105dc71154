#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/dispatch/ManualClock.h"
#include "platform/ui/Window.h"

namespace uitest {

// A visible 390x844 window on a manual clock; `advance` moves the clock and
// runs what fell due on the main run loop.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void advance(double seconds);

  std::shared_ptr<dispatch::ManualClock> clock;
  std::shared_ptr<ui::Window> window;
};

}  // namespace uitest
