#pragma once

#include <functional>

namespace testsupport {

// Runs `launch` as an earlier launch of the app: in a new process of this
// test program that runs the current case again, in the same container, and
// ends with `launch`'s result as its exit status (0 when it returned true).
// A fresh process, not a fork: the parent's threads (the URL session's, the
// queues') would be missing in a forked child. Returns that exit status, or
// -1 when the child did not exit.
int runEarlierLaunch(const std::function<bool()>& launch);

// Whether this process is such an earlier launch (it then keeps the
// container it was given).
bool isEarlierLaunch();

}  // namespace testsupport
