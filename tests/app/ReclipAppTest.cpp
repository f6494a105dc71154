// The built app end to end, as a user meets it: its own window on an Xvfb
// display, clicks and the clipboard from xdotool and xclip, the lookup API
// and the video platform on the loopback server, and nothing else shared
// with the test but the app's folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/LookupServer.h"
#include "tests/support/Patience.h"
#include "tests/support/RawDatabase.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LookupServer;
using testsupport::Screenshot;
using testsupport::Subprocess;
using Answer = LookupServer::Answer;

constexpr double W = 390;
constexpr double H = 844;
// The video's one colour, as the cover and the player show it.
constexpr Screenshot::Colour kVideoColour{46, 134, 222};
constexpr int kVideoTolerance = 24;

class ReclipAppTest : public testing::Test {
 protected:
  void SetUp() override {
    display_ = testsupport::VirtualDisplay::start();
    if (!display_)
      GTEST_SKIP() << "Xvfb could not start a display; the end-to-end test needs one";
    work_ = fs::temp_directory_path() / ("reclip-app-test-" + std::to_string(getpid()));
    fs::create_directories(work_);
    display_->showAppsHere();
    setenv("RECLIP_API_HOST", server_.host().c_str(), 1);
    setenv("RECLIP_INDEX_API_KEY", "index-key", 1);
    setenv("RECLIP_INFO_API_KEY", "info-key", 1);
    setenv("RECLIP_PLATFORM_DOMAIN", "127.0.0.1", 1);
  }

  void TearDown() override {
    app_.reset();
    clipboard_.reset();
    display_.reset();
    fs::remove_all(work_);
  }

  // A real video file, as the platform serves it: H.264, 540 pixels wide.
  std::string makeVideo() {
    const fs::path file = work_ / "clip.mp4";
    const auto made = testsupport::runToEnd(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=0x2E86DE:s=540x960:r=30:d=2",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-y", file.string()},
        work_ / "ffmpeg.log");
    EXPECT_TRUE(made) << "the ffmpeg program could not make the video";
    return testsupport::readFile(file);
  }

  // The share link redirects three times to the video's page.
  std::string shareLink() const { return server_.url("/s/3"); }

  void launch() {
    app_.reset();
    const fs::path output = work_ / ("app-" + std::to_string(++launches_) + ".log");
    app_ = Subprocess::start({RECLIP_APP}, {}, output);
    ASSERT_TRUE(app_) << "cannot start " << RECLIP_APP;
    const auto window = testsupport::VirtualDisplay::findWindow("Reclip", work_ / "xdotool.log");
    ASSERT_TRUE(window) << "no window titled Reclip";
    window_ = window->id;
    windowX_ = window->x;
    windowY_ = window->y;
  }

  // Ends the app as closing its window does (SDL makes SIGTERM the same quit).
  void quit() {
    app_->signal(SIGTERM);
    EXPECT_EQ(app_->wait(testsupport::kPatience), 0);
    app_.reset();
  }

  // Clicks the point (x, y) of the app's screen, in points.
  void click(double x, double y) {
    ASSERT_TRUE(testsupport::runToEnd(
        {"xdotool", "mousemove", "--window", window_, std::to_string(static_cast<int>(x)),
         std::to_string(static_cast<int>(y)), "click", "1"},
        work_ / "xdotool.log"));
  }

  // The clipboard holds `text`, served by xclip until the test ends.
  void copy(const std::string& text) {
    std::ofstream(work_ / "clipboard") << text;
    clipboard_.reset();
    clipboard_ = Subprocess::start({"xclip", "-selection", "clipboard", "-quiet"},
                                   work_ / "clipboard", work_ / "xclip.log");
    ASSERT_TRUE(clipboard_) << "xclip is needed";
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return testsupport::runToEnd({"xclip", "-selection", "clipboard", "-o"},
                                   work_ / "xclip-out") == text;
    }));
  }

  std::optional<Screenshot> screen() { return Screenshot::take((work_ / "screen.ppm").string()); }

  // Waits for the window to show what `shows` looks for (in window points).
  bool waitForScreen(const std::function<bool(const Screenshot&, int x0, int y0)>& shows) {
    return testsupport::waitUntil([&] {
      const auto shot = screen();
      return shot && shows(*shot, windowX_, windowY_);
    });
  }

  // Waits until the window shows something other than `before`, and has
  // stopped changing (an animation ended).
  bool waitForNewStillScreen(const Screenshot& before) {
    std::optional<Screenshot> last;
    return testsupport::waitUntil([&] {
      auto shot = screen();
      if (!shot || shot->sameInside(before, windowX_, windowY_, W, H))
        return false;
      const bool still = last && shot->sameInside(*last, windowX_, windowY_, W, H);
      last = std::move(shot);
      return still;
    });
  }

  // Waits until the window is drawn (some white in it) and has stopped
  // changing; returns what it shows then.
  std::optional<Screenshot> stillScreen() {
    std::optional<Screenshot> last;
    std::optional<Screenshot> still;
    testsupport::waitUntil([&] {
      auto shot = screen();
      if (!shot || !shot->contains(windowX_, windowY_, W, H, {255, 255, 255}, 0))
        return false;
      if (last && shot->sameInside(*last, windowX_, windowY_, W, H))
        still = std::move(shot);
      else
        last = std::move(shot);
      return still.has_value();
    });
    return still;
  }

  bool showsVideoColourAt(double x, double y) {
    return waitForScreen([&](const Screenshot& shot, int x0, int y0) {
      return shot.at(x0 + x, y0 + y).near(kVideoColour, kVideoTolerance);
    });
  }

  fs::path home() const { return std::getenv("RECLIP_HOME"); }
  fs::path store() const { return home() / "Library/Application Support/CoreData.sqlite"; }

  // The three first-start pages, each passed by its button.
  void passOnboarding() {
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE("onboarding page " + std::to_string(page + 1));
      const auto before = stillScreen();
      ASSERT_TRUE(before);
      click(0.5 * W, 0.9 * H);
      ASSERT_TRUE(waitForNewStillScreen(*before));
    }
    EXPECT_NE(
        testsupport::readFile(home() / "Library/Preferences/UserDefaults.json").find("userFirst"),
        std::string::npos);
  }

  // Pastes the copied link into a new repost by the plus button.
  void repostTheCopiedLink() { click(0.8375 * W, 0.89 * H); }

  LookupServer server_;
  std::optional<testsupport::VirtualDisplay> display_;
  fs::path work_;
  std::optional<Subprocess> clipboard_;
  std::optional<Subprocess> app_;
  int launches_ = 0;
  std::string window_;
  int windowX_ = 0;
  int windowY_ = 0;
};

TEST_F(ReclipAppTest, RepostOutlivesARelaunchAndADeleteOutlivesTheNext) {
  const std::string video = makeVideo();
  ASSERT_FALSE(video.empty());
  server_.setRoute(
      "/index", Answer::json(200, R"({"video": [")" + server_.url("/files/clip.mp4") + R"("]})"));
  server_.setRoute("/files/clip.mp4", Answer::text(200, video));
  server_.setRoute("/info/index",
                   Answer::json(200, R"({"statistics": {"play_count": 1500, "digg_count": )"
                                     R"(2400000, "comment_count": 999, "share_count": 1000}})"));

  launch();
  passOnboarding();
  copy(shareLink());
  repostTheCopiedLink();

  // The preview: the cover (then the video on it) in its frame, the counts
  // under it in their dark text.
  ASSERT_TRUE(showsVideoColourAt(0.5 * W, 0.4 * H)) << "no cover on the preview";
  const auto preview = screen();
  ASSERT_TRUE(preview);
  const Screenshot::Colour countText{54, 56, 64};
  for (double y : {0.665, 0.75}) {
    for (double x : {0.15, 0.565}) {
      EXPECT_TRUE(preview->contains(windowX_ + (x + 0.13) * W, windowY_ + (y + 0.013) * H, 0.2 * W,
                                    0.015 * H, countText, 40))
          << "no count at " << x << ", " << y;
    }
  }
  testsupport::RawDatabase database(store());
  EXPECT_EQ(database.column("SELECT viewCount || ' ' || likeCount || ' ' || commentCount || ' ' "
                            "|| shareCount FROM VideoModel"),
            std::vector<std::string>{"1500 2400000 999 1000"});
  const std::vector<std::string> names = database.column("SELECT videoName FROM VideoModel");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(testsupport::readFile(home() / "Documents" / names[0]), video);
  quit();

  // Started again: the grid's first cell shows the cover.
  launch();
  const double cellX = 0.05 * W + 0.2175 * W;
  const double cellY = 0.15 * H + 0.14 * H;
  ASSERT_TRUE(showsVideoColourAt(cellX, cellY)) << "no cover in the grid";

  // Delete mode by the trash button, then the cell's delete button.
  const auto grid = stillScreen();
  ASSERT_TRUE(grid);
  click(0.9125 * W, 0.075 * H + 0.0625 * W);
  ASSERT_TRUE(waitForNewStillScreen(*grid)) << "delete mode did not show";
  const double cellWidth = 0.435 * W;
  click(0.05 * W + 0.85 * cellWidth, 0.15 * H + 0.05 * 0.28 * H + 0.1 * cellWidth);
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return database.column("SELECT count(*) FROM VideoModel")[0] == "0"; }));
  EXPECT_TRUE(waitForScreen([&](const Screenshot& shot, int x0, int y0) {
    return !shot.at(x0 + cellX, y0 + cellY).near(kVideoColour, kVideoTolerance);
  })) << "the cover stayed in the grid";
  quit();

  // And again: it is gone.
  launch();
  const auto drawn = stillScreen();
  ASSERT_TRUE(drawn) << "the home screen did not come";
  EXPECT_FALSE(drawn->contains(windowX_ + 0.05 * W, windowY_ + 0.15 * H, 0.9 * W, 0.28 * H,
                               kVideoColour, kVideoTolerance));
  quit();
}

TEST_F(ReclipAppTest, AnIndexAnswerWithoutAListEndsOnTheFailureAlert) {
  server_.setRoute("/index", Answer::json(200, R"({"status": "no video here"})"));
  launch();
  passOnboarding();
  copy(shareLink());
  const auto home = stillScreen();
  ASSERT_TRUE(home);
  repostTheCopiedLink();

  // The alert's light box in the middle, its text dark on it, over the
  // dimmed screen.
  const Screenshot::Colour box{245, 245, 245};
  EXPECT_TRUE(waitForScreen([&](const Screenshot& shot, int x0, int y0) {
    return shot.at(x0 + 0.5 * W, y0 + 0.5 * H).near(box, 3) &&
           shot.contains(x0 + 0.5 * W - 100, y0 + 0.5 * H - 60, 200, 120, {0, 0, 0}, 60) &&
           shot.at(x0 + 10, y0 + 10) != home->at(x0 + 10, y0 + 10);
  })) << "no failure alert on the screen";
  EXPECT_TRUE(testsupport::RawDatabase(store()).column("SELECT count(*) FROM VideoModel") ==
              std::vector<std::string>{"0"});
  quit();
}

}  // namespace
