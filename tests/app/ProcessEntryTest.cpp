// The built app as a user starts it, on a machine with no display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppContainer.h"
#include "tests/support/Patience.h"
#include "tests/support/Subprocess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcessEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "RECLIP_HEADLESS"})
      unsetenv(name);
    // A fresh container: the first start of a new user.
    setenv("RECLIP_HOME", (home_ / "home").c_str(), 1);
  }

  std::optional<testsupport::Subprocess> startApp() {
    return testsupport::Subprocess::start({RECLIP_APP}, {}, home_ / "stdout", home_ / "stderr");
  }
  std::string output() const {
    return testsupport::readFile(home_ / "stdout") + testsupport::readFile(home_ / "stderr");
  }

  const fs::path home_ = foundation::AppContainer::root();
};

TEST_F(ProcessEntryTest, WithoutADisplaySaysSoInOneLineAndFails) {
  auto app = startApp();
  ASSERT_TRUE(app);
  const std::optional<int> status = app->wait(testsupport::kPatience);
  ASSERT_TRUE(status) << "still running without a display: " << output();
  EXPECT_NE(*status, 0);
  EXPECT_EQ(output(),
            "No display to open a window on: DISPLAY and WAYLAND_DISPLAY are unset "
            "(RECLIP_HEADLESS=1 runs without a window)\n");
}

TEST_F(ProcessEntryTest, HeadlessRunsWithoutADisplay) {
  setenv("RECLIP_HEADLESS", "1", 1);
  auto app = startApp();
  ASSERT_TRUE(app);
  // The launch got as far as opening the store.
  const fs::path store = home_ / "home" / "Library" / "Application Support" / "CoreData.sqlite";
  EXPECT_TRUE(testsupport::waitUntil([&] { return fs::exists(store); })) << output();
  EXPECT_EQ(output().find("No display"), std::string::npos) << output();
}

TEST_F(ProcessEntryTest, AnUnreadableCaFileIsNamedAtStart) {
  setenv("RECLIP_HEADLESS", "1", 1);
  const fs::path missing = home_ / "no-such-ca.pem";
  setenv("RECLIP_CA_FILE", missing.c_str(), 1);
  auto app = startApp();
  unsetenv("RECLIP_CA_FILE");
  ASSERT_TRUE(app);
  // No request is made: the line comes from the start alone.
  const std::string line = "Settings: caFile " + missing.string() + " cannot be read";
  EXPECT_TRUE(testsupport::waitUntil([&] { return output().find(line) != std::string::npos; }))
      << output();
}

}  // namespace
