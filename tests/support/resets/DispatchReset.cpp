#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ConditionEventSource.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SystemClock.h"
#include "tests/support/CaseReset.h"

namespace {

// The real clock, and a main loop with nothing left from the case before
// (whose blocks would keep its screens alive) that sleeps in its own source.
const testsupport::CaseReset dispatchReset([] {
  dispatch::RunLoop::main().discardPending();
  dispatch::Clock::install(std::make_shared<dispatch::SystemClock>());
  dispatch::RunLoop::main().setEventSource(std::make_shared<dispatch::ConditionEventSource>());
});

}  // namespace
