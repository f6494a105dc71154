#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/ImageCodec.h"
#include "platform/media/Player.h"
#include "tests/platform/media/FfmpegProgram.h"
#include "tests/platform/media/GuardedHeap.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// A clip as phones and sites deliver them. `width` x `height` is the stored
// frame; the display size differs only for a rotated recording.
struct Shape {
  std::string name;
  int width;
  int height;
  std::string encoding;       // ffmpeg output options
  std::string remuxing = {};  // options of a second pass that copies the stream
  int displayWidth = width;
  int displayHeight = height;
};

// Names the case, instead of gtest's dump of its bytes.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

const std::string h264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p";

std::vector<Shape> shapes() {
  return {
      {"Phone540x960", 540, 960, h264},
      {"Phone536x960", 536, 960, h264},
      {"Phone576x1024", 576, 1024, h264},
      {"Phone720x1280", 720, 1280, h264},
      {"Phone1080x1920", 1080, 1920, h264},
      {"Landscape1920x1080", 1920, 1080, h264},
      // 4:2:0 with odd sides needs a codec that allows them.
      {"Odd541x961Vp9", 541, 961,
       "-vf scale=541:961 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p"},
      {"Tiny2x2", 2, 2, h264},
      // A phone's recording: stored landscape, shown upright through the
      // display matrix, which only a stream copy writes.
      {"Rotated90", 960, 540, h264, "-metadata:s:v:0 rotate=90", 540, 960},
      {"Hevc540x960", 540, 960,
       "-c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p -tag:v hvc1"},
      {"TenBit540x960", 540, 960, "-c:v libx264 -preset ultrafast -pix_fmt yuv420p10le"},
      {"FullRange540x960", 540, 960, "-c:v libx264 -preset ultrafast -pix_fmt yuvj420p"},
      {"Chroma444_540x960", 540, 960, "-c:v libx264 -preset ultrafast -pix_fmt yuv444p"},
  };
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

fs::path makeClip(const Shape& shape) {
  const fs::path folder = std::getenv("RECLIP_HOME");
  const fs::path clip = folder / (shape.name + ".mp4");
  const fs::path encoded = shape.remuxing.empty() ? clip : folder / (shape.name + "-encoded.mp4");
  const std::string encoding = "-f lavfi -i testsrc2=size=" + std::to_string(shape.width) + "x" +
                               std::to_string(shape.height) + ":rate=30:duration=0.3 " +
                               shape.encoding + " -y " + quoted(encoded);
  EXPECT_TRUE(FfmpegProgram::run(encoding)) << "ffmpeg " << encoding;
  if (!shape.remuxing.empty()) {
    const std::string remuxing =
        "-i " + quoted(encoded) + " -c copy " + shape.remuxing + " -y " + quoted(clip);
    EXPECT_TRUE(FfmpegProgram::run(remuxing)) << "ffmpeg " << remuxing;
  }
  return clip;
}

std::vector<std::uint32_t> words(const Image& image) {
  std::vector<std::uint32_t> result(static_cast<std::size_t>(image.width()) * image.height());
  std::memcpy(result.data(), image.data(), result.size() * 4);
  return result;
}

// Over the three colour channels; infinite for equal pictures.
double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      double difference = double(a[i] >> shift & 0xFF) - double(b[i] >> shift & 0xFF);
      squares += difference * difference;
    }
  }
  if (squares == 0)
    return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * 3.0 * double(a.size()) / squares);
}

class FrameShapeTest : public testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FfmpegProgram::exists()) << "the ffmpeg program is needed to make the clips";
    setenv("RECLIP_HEADLESS", "1", 1);
    clip_ = makeClip(GetParam());
    ASSERT_TRUE(fs::exists(clip_));
  }
  // Also what was written past buffers that are gone by now.
  void TearDown() override { EXPECT_EQ(GuardedHeap::largestOverrunDeleted(), 0u); }

  fs::path clip_;
};

// Twice in one process: a damaged heap shows on the second repost.
TEST_P(FrameShapeTest, CoverIsTheStoredFrameAndSurvivesItsJpegTwice) {
  const Shape& shape = GetParam();
  auto expected = FfmpegProgram::frameAt(clip_, 1.0 / 60);
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(expected->size(), std::size_t(shape.width) * shape.height);
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    auto cover = AssetImageGenerator(clip_).copyImage({1, 60});
    ASSERT_TRUE(cover.ok()) << cover.error().localizedDescription;
    ASSERT_EQ(cover->width(), shape.width);
    ASSERT_EQ(cover->height(), shape.height);
    EXPECT_EQ(GuardedHeap::bytesWrittenPast(cover->data()), 0u);
    EXPECT_GT(psnr(words(*cover), *expected), 30);

    // The cover is kept as JPEG and shown from it.
    auto jpeg = ImageCodec::jpegData(*cover, 0.5);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().localizedDescription;
    auto shown = ImageCodec::decode(*jpeg);
    ASSERT_TRUE(shown.ok()) << shown.error().localizedDescription;
    ASSERT_EQ(shown->width(), shape.width);
    ASSERT_EQ(shown->height(), shape.height);
    EXPECT_EQ(GuardedHeap::bytesWrittenPast(shown->data()), 0u);
  }
}

TEST_P(FrameShapeTest, PlayerPlaysItUprightToTheEndTwice) {
  const Shape& shape = GetParam();
  // The last frame, which the player keeps showing at the end. mpv guesses
  // another colour matrix than ffmpeg for some untagged sizes, so the picture
  // is only held against the same frame turned upside down.
  using Orientation = FfmpegProgram::Orientation;
  auto upright = FfmpegProgram::frameAt(clip_, 0.25, Orientation::upright);
  auto upsideDown = FfmpegProgram::frameAt(clip_, 0.25, Orientation::upsideDown);
  ASSERT_TRUE(upright.has_value() && upsideDown.has_value());
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    Player player(foundation::URL::fileURL(clip_));
    bool ended = false;
    auto token = std::make_shared<int>();
    foundation::NotificationCenter::defaultCenter().addObserver(
        token, PlayerItem::kDidPlayToEndTimeNotification,
        [&](const foundation::Notification&) { ended = true; });
    player.play();
    ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return ended; }, dispatch::seconds(60)));
    auto frame = player.currentFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width(), shape.displayWidth);
    ASSERT_EQ(frame->height(), shape.displayHeight);
    EXPECT_EQ(GuardedHeap::bytesWrittenPast(frame->data()), 0u);
    if (*upright != *upsideDown) {  // a picture of one colour has no up
      EXPECT_GT(psnr(words(*frame), *upright), psnr(words(*frame), *upsideDown) + 10);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShapesUsersMeet, FrameShapeTest, testing::ValuesIn(shapes()),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
}  // namespace media
