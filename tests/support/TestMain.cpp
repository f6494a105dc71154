#include <gtest/gtest.h>

#include "tests/support/TemporaryHome.h"

// Every test process gets a container of its own, so tests never see each
// other's files, nor the user's.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::TemporaryHome home;
  return RUN_ALL_TESTS();
}
