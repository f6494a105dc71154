#pragma once

#include <functional>

namespace testsupport {

// Process-wide state that one test case can leave behind for the next when a
// program runs all its cases in one process. A layer's reset registers itself
// with a static `CaseReset`; the test main runs every one before each case.
class CaseReset {
 public:
  explicit CaseReset(std::function<void()> reset);

  static void runAll();
};

}  // namespace testsupport
