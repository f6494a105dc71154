#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "tests/support/CaseReset.h"

namespace {

// The next store operation opens the new case's container.
const testsupport::CaseReset storeReset([] {
  store::videos().clear();
  store::closePersistentContainer();
});

}  // namespace
