#include "platform/ui/Pasteboard.h"
#include "platform/ui/StoreReviewController.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/CaseReset.h"

namespace {

// An empty in-memory pasteboard, no animation running, and a rating prompt
// not yet shown this run.
const testsupport::CaseReset uiReset([] {
  ui::Pasteboard::general().setStore(nullptr);
  ui::StoreReviewController::forgetRequest();
  ui::ViewAnimator::shared().forgetAnimations();
});

}  // namespace
