#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "tests/support/Patience.h"

namespace media {
namespace {

namespace fs = std::filesystem;

const fs::path video = fs::path(RECLIP_FIXTURES_DIR) / "media" / "testsrc2-320x240-30fps-2s.mp4";

// Records the end-of-item posts, by item identifier.
struct EndRecorder {
  EndRecorder() {
    foundation::NotificationCenter::defaultCenter().addObserver(
        token, PlayerItem::kDidPlayToEndTimeNotification,
        [this](const foundation::Notification& notification) {
          if (auto item = notification.userInfo.at(PlayerItem::kItemKey).integer())
            items.push_back(*item);
        });
  }
  std::shared_ptr<int> token = std::make_shared<int>();
  std::vector<std::int64_t> items;
};

// Runs the main queue until `done` holds; false if it never did.
bool runUntil(const std::function<bool()>& done) {
  return dispatch::RunLoop::main().runUntil(done, testsupport::kPatience);
}

std::vector<std::uint32_t> words(const Image& image) {
  std::vector<std::uint32_t> result(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(&result[static_cast<std::size_t>(y) * image.width()],
                image.data() + y * image.stride(), static_cast<std::size_t>(image.width()) * 4);
  return result;
}

// `source` placed in `width` x `height` by `fit`, each pixel the nearest
// source pixel; transparent where the video does not reach.
std::vector<std::uint32_t> placed(const Image& source, int width, int height, FrameFit fit) {
  const auto pixels = words(source);
  double scaleX = double(width) / source.width();
  double scaleY = double(height) / source.height();
  if (fit != FrameFit::stretch)
    scaleX = scaleY =
        fit == FrameFit::aspectFit ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
  const double left = (width - source.width() * scaleX) / 2;
  const double top = (height - source.height() * scaleY) / 2;
  std::vector<std::uint32_t> result(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sourceX = int(std::floor((x + 0.5 - left) / scaleX));
      const int sourceY = int(std::floor((y + 0.5 - top) / scaleY));
      if (sourceX >= 0 && sourceX < source.width() && sourceY >= 0 && sourceY < source.height())
        result[std::size_t(y) * width + x] =
            pixels[std::size_t(sourceY) * source.width() + sourceX];
    }
  }
  return result;
}

// Over all four bytes of every pixel, 0 to 255.
double meanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8)
      sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
  }
  return sum / (4.0 * double(a.size()));
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override { setenv("RECLIP_HEADLESS", "1", 1); }
};

TEST_F(PlayerTest, PlaysAFileToItsEndShowingFramesAndPlaysOnFromZero) {
  Player player(foundation::URL::fileURL(video));
  player.setActionAtItemEnd(ActionAtItemEnd::none);
  EndRecorder ends;
  int framesReady = 0;
  player.setFrameReadyHandler([&] { ++framesReady; });
  const auto item = player.currentItem();
  ASSERT_NE(item, nullptr);

  EXPECT_EQ(player.currentFrame(), nullptr);
  player.play();
  ASSERT_TRUE(runUntil([&] { return !ends.items.empty(); }));
  EXPECT_EQ(ends.items, std::vector<std::int64_t>{item->identifier()});
  EXPECT_GT(framesReady, 30);
  EXPECT_TRUE(player.isPlaying());

  auto frame = player.currentFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->width(), 320);
  ASSERT_EQ(frame->height(), 240);
  // Opaque and a real picture: the test pattern has many colours.
  std::set<std::uint32_t> colours;
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(frame->data());
  for (int i = 0; i < frame->width() * frame->height(); i += 97) {
    EXPECT_EQ(pixels[i] >> 24, 0xFFu);
    colours.insert(pixels[i]);
  }
  EXPECT_GT(colours.size(), 20u);

  // Back at zero it plays on, without a new play(), to the next end.
  item->seek({0, 1});
  ASSERT_TRUE(runUntil([&] { return player.currentTime() < 1; }));
  ASSERT_TRUE(runUntil([&] { return ends.items.size() == 2; }));
  EXPECT_EQ(ends.items.back(), item->identifier());
}

TEST_F(PlayerTest, PauseHoldsTheTimeAndTheDefaultEndActionPauses) {
  Player player(foundation::URL::fileURL(video));
  EndRecorder ends;
  player.play();
  ASSERT_TRUE(runUntil([&] { return player.currentTime() > 0.3; }));
  player.pause();
  // libmpv takes requests in order: the time the seek reports is the paused one.
  player.currentItem()->seek({1, 1});
  ASSERT_TRUE(runUntil([&] { return std::abs(player.currentTime() - 1) < 0.01; }));
  // A second player of the file keeps time: had the first played on, it would
  // have reported as much time again by then.
  Player marker(foundation::URL::fileURL(video));
  marker.play();
  ASSERT_TRUE(runUntil([&] { return marker.currentTime() > 0.5; }));
  EXPECT_NEAR(player.currentTime(), 1, 0.01);
  EXPECT_FALSE(player.isPlaying());

  player.setVolume(0);
  EXPECT_EQ(player.volume(), 0);
  player.play();
  ASSERT_TRUE(runUntil([&] {
    return std::count(ends.items.begin(), ends.items.end(), player.currentItem()->identifier()) !=
           0;
  }));
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(PlayerTest, WhatCannotBeOpenedShowsNothing) {
  const fs::path text = fs::path(std::getenv("RECLIP_HOME")) / "notes.mp4";
  std::ofstream(text) << "not a video";
  const std::vector<std::optional<foundation::URL>> sources = {
      foundation::URL::fileURL(fs::path(std::getenv("RECLIP_HOME")) / "missing.mp4"),
      foundation::URL::fileURL(text), foundation::URL::fromString("http://127.0.0.1:9/video.mp4"),
      std::nullopt,  // a player without an item
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source ? source->absoluteString() : "no item");
    auto player = source ? std::make_unique<Player>(*source) : std::make_unique<Player>();
    EndRecorder ends;
    player->play();
    // A player of a real file opened after it has shown its first frame, so
    // this one has had as long to show one.
    Player marker(foundation::URL::fileURL(video));
    ASSERT_TRUE(runUntil([&] { return marker.currentFrame() != nullptr; }));
    EXPECT_EQ(player->currentFrame(), nullptr);
    EXPECT_TRUE(ends.items.empty());
    EXPECT_EQ(player->currentItem() != nullptr, source.has_value());
  }
}

TEST_F(PlayerTest, DrawsTheFrameAtTheAskedSizePlacedByTheFit) {
  // A paused player shows its first frame, so every size draws that one.
  Player player(foundation::URL::fileURL(video));
  int framesReady = 0;
  player.setFrameReadyHandler([&] { ++framesReady; });
  ASSERT_TRUE(runUntil([&] { return player.currentFrame() != nullptr; }));
  const auto own = player.currentFrame();
  ASSERT_EQ(own->width(), 320);
  ASSERT_EQ(own->height(), 240);

  struct Case {
    FrameFit fit;
    int width;
    int height;
  };
  const std::vector<Case> cases = {
      {FrameFit::aspectFill, 120, 200}, {FrameFit::aspectFit, 120, 200},
      {FrameFit::stretch, 120, 200},    {FrameFit::aspectFill, 400, 150},
      {FrameFit::aspectFit, 400, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.fit)) + " at " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const auto expected = placed(*own, c.width, c.height, c.fit);
    double difference = 255;
    player.setFrameSize(c.width, c.height, c.fit);
    // The first frame at the new size may still be placed by the fit before.
    runUntil([&] {
      auto frame = player.currentFrame();
      if (frame && frame->width() == c.width && frame->height() == c.height)
        difference = meanDifference(words(*frame), expected);
      return difference < 6;
    });
    EXPECT_LT(difference, 6);
  }

  // Back at the video's own size.
  player.setFrameSize(0, 0, FrameFit::stretch);
  ASSERT_TRUE(runUntil([&] { return player.currentFrame()->width() == 320; }));
  EXPECT_LT(meanDifference(words(*player.currentFrame()), words(*own)), 1);
}

TEST_F(PlayerTest, FramesReachAPlayerLayerAtItsPixelSizeAndAreDrawnUnscaled) {
  setenv("RECLIP_SCALE", "2", 1);
  foundation::Settings::reload();
  const double scale = ui::Screen::main().scale();
  ASSERT_EQ(scale, 2) << "the screen's scale was read before this test set it";
  auto player = std::make_shared<Player>(foundation::URL::fileURL(video));
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 80});
  root->setBackgroundColor(ui::Color::white());
  auto host = std::make_shared<ui::View>(ui::Rect{10, 10, 50, 45});
  auto layer = ui::PlayerLayer::make(player);
  layer->setVideoGravity(ui::ContentGravity::resizeAspectFill);
  layer->setFrame({0, 0, 50, 45});
  host->layer().addSublayer(layer);
  root->addSubview(host);
  player->play();

  // Drawn once, the layer has told the player its size.
  render::WindowRenderer renderer;
  ASSERT_NE(renderer.renderImage(*root, scale), nullptr);
  ASSERT_TRUE(runUntil([&] {
    auto frame = layer->contents();
    return frame && frame->width() == 100 && frame->height() == 90;
  }));
  player->pause();
  const auto frame = layer->contents();
  const auto window = renderer.renderImage(*root, scale);
  ASSERT_NE(window, nullptr);
  const auto shown = words(*window);
  const auto pixels = words(*frame);
  int differing = 0;
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 100; ++x)
      differing += shown[std::size_t(y + 20) * window->width() + x + 20] != pixels[y * 100 + x];
  }
  EXPECT_EQ(differing, 0) << "pixels of the layer that are not the frame's own";
}

// As the preview loops it: a seek to the start from the end's observer.
TEST_F(PlayerTest, SeekingToZeroAtEachEndLoopsFromZeroOncePerPass) {
  Player player(foundation::URL::fileURL(video));
  player.setActionAtItemEnd(ActionAtItemEnd::none);
  std::vector<double> timesAtEnds;
  std::vector<double> timesAfterEnds;  // at the first frame after each end
  std::vector<int> framesBetweenEnds;
  int frames = 0;
  player.setFrameReadyHandler([&] {
    ++frames;
    if (timesAfterEnds.size() < timesAtEnds.size())
      timesAfterEnds.push_back(player.currentTime());
  });
  auto token = std::make_shared<int>();
  foundation::NotificationCenter::defaultCenter().addObserver(
      token, PlayerItem::kDidPlayToEndTimeNotification, [&](const foundation::Notification&) {
        timesAtEnds.push_back(player.currentTime());
        framesBetweenEnds.push_back(std::exchange(frames, 0));
        player.currentItem()->seek({0, 1});
      });
  player.play();
  ASSERT_TRUE(runUntil([&] { return timesAfterEnds.size() == 3; }));

  for (std::size_t pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    // The two-second clip's last frame starts at 1.967 s.
    EXPECT_GT(timesAtEnds[pass], 1.9);
    EXPECT_LT(timesAfterEnds[pass], 0.2);
    // A pass of 60 frames, all but a few of them shown.
    EXPECT_GT(framesBetweenEnds[pass], 45);
  }
  EXPECT_TRUE(player.isPlaying());
}

}  // namespace
}  // namespace media
