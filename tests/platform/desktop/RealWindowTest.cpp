// Drives the probe app in a real X window: Xvfb for the display, xdotool for
// the pointer and keys, xclip for the clipboard, ImageMagick for a screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Patience.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using namespace std::chrono_literals;

using testsupport::readFile;
using testsupport::Subprocess;
using testsupport::waitUntil;

class RealWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("reclip-xvfb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    display_ = testsupport::VirtualDisplay::start();
    if (!display_)
      GTEST_SKIP() << "Xvfb could not start a display; the real-window test needs it";
    display_->showAppsHere();
  }

  void TearDown() override {
    probe_.reset();
    xclip_.reset();
    display_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Runs a tool to its end and returns what it printed; none when it failed.
  std::optional<std::string> run(const std::vector<std::string>& argv) {
    return testsupport::runToEnd(argv, dir_ / "tool-output");
  }

  std::string probeOutput() const { return readFile(dir_ / "probe-output"); }
  bool probePrinted(const std::string& line) {
    return waitUntil([&] { return probeOutput().find(line + "\n") != std::string::npos; });
  }

  std::filesystem::path dir_;
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<Subprocess> xclip_;
  std::optional<Subprocess> probe_;
};

TEST_F(RealWindowTest, ClicksKeysClipboardAndPixelsReachTheApp) {
  const std::string link = "https://www.tiktok.com/@someone/video/7312345678901234567";
  std::ofstream(dir_ / "clipboard") << link;
  // -quiet keeps xclip in the foreground, serving the selection until ended.
  xclip_ = Subprocess::start({"xclip", "-selection", "clipboard", "-quiet"}, dir_ / "clipboard",
                             dir_ / "xclip-output");
  ASSERT_TRUE(xclip_) << "xclip is needed";

  probe_ = Subprocess::start({RECLIP_DESKTOP_PROBE}, {}, dir_ / "probe-output");
  ASSERT_TRUE(probe_);
  ASSERT_TRUE(probePrinted("ready")) << probeOutput();
  EXPECT_TRUE(probePrinted("woken")) << probeOutput();
  const auto found = testsupport::VirtualDisplay::findWindow("Reclip", dir_ / "tool-output");
  ASSERT_TRUE(found) << "no window titled Reclip";
  const std::string window = found->id;
  const int x = found->x, y = found->y;

  // The text field at (20, 100), the button at (20, 200), both 350 wide.
  ASSERT_TRUE(run({"xdotool", "windowfocus", "--sync", window}));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "100", "120", "click", "1"}));
  ASSERT_TRUE(run({"xdotool", "key", "--window", window, "ctrl+v"}));
  ASSERT_TRUE(run({"xdotool", "type", "--window", window, "--delay", "30", "?x"}));
  ASSERT_TRUE(run({"xdotool", "key", "--window", window, "BackSpace"}));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "195", "230", "click", "1"}));
  EXPECT_TRUE(probePrinted("tapped field=" + link + "? pasteboard=" + link)) << probeOutput();

  // A text copied while the app runs is what the pasteboard reads next.
  const std::string other = "https://www.tiktok.com/@other/video/42";
  std::ofstream(dir_ / "clipboard") << other;
  xclip_.reset();
  xclip_ = Subprocess::start({"xclip", "-selection", "clipboard", "-quiet"}, dir_ / "clipboard",
                             dir_ / "xclip-output");
  ASSERT_TRUE(xclip_);
  ASSERT_TRUE(waitUntil([&] { return run({"xclip", "-selection", "clipboard", "-o"}) == other; }));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "195", "230", "click", "1"}));
  EXPECT_TRUE(probePrinted("tapped field=" + link + "? pasteboard=" + other)) << probeOutput();

  // The screenshot shows the drawn window: white, the button's colour, text.
  const std::filesystem::path shot = std::filesystem::current_path() / "desktop_screenshot.ppm";
  const auto screen = testsupport::Screenshot::take(shot.string());
  ASSERT_TRUE(screen);
  EXPECT_GT(screen->coloursInside(x, y, 390, 844), 8u) << "the window looks blank; see " << shot;
  EXPECT_TRUE(screen->contains(x, y, 390, 844, {255, 255, 255}, 0));
  EXPECT_TRUE(screen->contains(x, y, 390, 844, {0xE6, 0x28, 0x5A}, 0)) << "no button in " << shot;

  // Closing the window (SDL turns SIGTERM into the same quit event) ends the loop.
  probe_->signal(SIGTERM);
  EXPECT_EQ(probe_->wait(testsupport::kPatience), 0);
  EXPECT_TRUE(probePrinted("ended"));
}

}  // namespace
