#include "screens/ScreenMetrics.h"
#include "tests/support/CaseReset.h"

namespace {

// As before the first screen loaded.
const testsupport::CaseReset screensReset([] {
  screens::screenWidth = 0;
  screens::screenHeight = 0;
  screens::fontScale = 0;
  screens::layoutFrame = ui::Rect();
});

}  // namespace
