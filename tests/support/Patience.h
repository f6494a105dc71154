#pragma once

#include <chrono>

namespace testsupport {

// How long a test waits for an event that must come. Generous, so a loaded
// machine never fails a test; every wait returns as soon as the event comes.
inline constexpr std::chrono::seconds kPatience{60};

}  // namespace testsupport
