#include "retrieval/isShareActive.h"
#include "tests/support/CaseReset.h"

namespace {

// The value before any launch wrote it.
const testsupport::CaseReset retrievalReset([] { retrieval::isShareActive = true; });

}  // namespace
