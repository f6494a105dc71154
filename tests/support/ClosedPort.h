#pragma once

namespace testsupport {

// A loopback port nobody listens on: bound once by the system's choice, then
// let go, so a connection there is refused.
int closedLoopbackPort();

}  // namespace testsupport
