#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ConditionEventSource.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SystemClock.h"
#include "tests/support/CaseReset.h"

namespace {

// The real clock, and a main loop that sleeps in its own source again.
const testsupport::CaseReset dispatchReset([] {
  dispatch::Clock::install(std::make_shared<dispatch::SystemClock>());
  dispatch::RunLoop::main().setEventSource(std::make_shared<dispatch::ConditionEventSource>());
});

}  // namespace
