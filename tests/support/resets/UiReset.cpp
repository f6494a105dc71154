#include "platform/ui/StoreReviewController.h"
#include "tests/support/CaseReset.h"

namespace {

const testsupport::CaseReset uiReset([] { ui::StoreReviewController::forgetRequest(); });

}  // namespace
