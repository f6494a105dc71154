/*
 * Keeps one function-local static list of reset callbacks; each constructed CaseReset appends one,
 * and runAll calls them in registration order.
 */
#include "tests/support/CaseReset.h"

#include <vector>

namespace testsupport {
namespace {

std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> all;
  return all;
}

}  // namespace

CaseReset::CaseReset(std::function<void()> reset) {
  resets().push_back(std::move(reset));
}

void CaseReset::runAll() {
  for (const auto& reset : resets())
    reset();
}

}  // namespace testsupport
