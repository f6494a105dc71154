/*
 * Re-runs the current gtest case in a fresh child of this same executable. An environment marker
 * tells the child to run the launch callback and exit with its result, while the parent waits for
 * that exit status.
 */
#include "tests/support/EarlierLaunch.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {
namespace {

constexpr const char* kMarker = "RECLIP_TEST_EARLIER_LAUNCH";

}  // namespace

bool isEarlierLaunch() {
  return std::getenv(kMarker) != nullptr;
}

int runEarlierLaunch(const std::function<bool()>& launch) {
  if (isEarlierLaunch())
    _exit(launch() ? 0 : 1);
  const testing::TestInfo* current = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter =
      std::string("--gtest_filter=") + current->test_suite_name() + "." + current->name();
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), filter.data(), nullptr};
  // The marker is set only around the spawn, so the child inherits it through environ while this
  // process stays unmarked.
  setenv(kMarker, "1", 1);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
  unsetenv(kMarker);
  if (spawned != 0)
    return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
