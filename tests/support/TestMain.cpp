#include <gtest/gtest.h>

#include "tests/support/TemporaryHome.h"

// Fontconfig keeps a few bytes of its parsed configuration unreachable for
// the life of the process; that is not ours to fix, and not a leak that grows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// Every test process gets a container of its own, so tests never see each
// other's files, nor the user's.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::TemporaryHome home;
  return RUN_ALL_TESTS();
}
