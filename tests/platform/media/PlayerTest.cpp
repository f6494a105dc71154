#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"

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

bool runUntil(const std::function<bool()>& done, double seconds) {
  return dispatch::RunLoop::main().runUntil(done, dispatch::seconds(seconds));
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
  ASSERT_TRUE(runUntil([&] { return !ends.items.empty(); }, 10));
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
  ASSERT_TRUE(
      runUntil([&] { return player.currentTime() > 0.5 && player.currentTime() < 1.5; }, 5));
  ASSERT_TRUE(runUntil([&] { return ends.items.size() == 2; }, 10));
  EXPECT_EQ(ends.items.back(), item->identifier());
}

TEST_F(PlayerTest, PauseHoldsTheTimeAndTheDefaultEndActionPauses) {
  Player player(foundation::URL::fileURL(video));
  EndRecorder ends;
  player.play();
  ASSERT_TRUE(runUntil([&] { return player.currentTime() > 0.3; }, 5));
  player.pause();
  runUntil([] { return false; }, 0.1);
  const double pausedAt = player.currentTime();
  runUntil([] { return false; }, 0.4);
  EXPECT_NEAR(player.currentTime(), pausedAt, 0.01);
  EXPECT_FALSE(player.isPlaying());

  player.setVolume(0);
  EXPECT_EQ(player.volume(), 0);
  player.play();
  ASSERT_TRUE(runUntil([&] { return !ends.items.empty(); }, 10));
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
    runUntil([] { return false; }, 0.5);
    EXPECT_EQ(player->currentFrame(), nullptr);
    EXPECT_TRUE(ends.items.empty());
    EXPECT_EQ(player->currentItem() != nullptr, source.has_value());
  }
}

}  // namespace
}  // namespace media
