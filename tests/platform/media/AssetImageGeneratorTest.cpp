/*
 * Checks AssetImageGenerator::copyImage against fixture clips. Frames must match what the ffmpeg
 * program extracts at the same time, and times past the end must give the last frame. Missing,
 * damaged, truncated and audio-only files, URL-like paths and invalid times must each fail with a
 * fixed media-domain code and message prefix. Files that a case needs are written under
 * RECLIP_HOME, and frames are compared as packed 0xAARRGGBB words.
 */
#include "platform/media/AssetImageGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "tests/platform/media/FfmpegProgram.h"

namespace media {
namespace {

namespace fs = std::filesystem;

const fs::path fixtures = fs::path(RECLIP_FIXTURES_DIR) / "media";
const fs::path video = fixtures / "testsrc2-320x240-30fps-2s.mp4";
const fs::path faststartVideo = fixtures / "testsrc2-320x240-30fps-2s-faststart.mp4";
const fs::path audioOnly = fixtures / "sine-440hz-1s.m4a";
constexpr int videoWidth = 320;
constexpr int videoHeight = 240;

fs::path scratch() {
  return fs::path(std::getenv("RECLIP_HOME"));
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path writeFile(const std::string& name, const std::string& contents) {
  fs::path path = scratch() / name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::vector<std::uint32_t> words(const Image& image) {
  // Reads width*height words straight from the start of the pixels. That covers the whole picture
  // only when the stride is width*4, which the first test asserts.
  std::vector<std::uint32_t> result(static_cast<std::size_t>(image.width()) * image.height());
  std::memcpy(result.data(), image.data(), result.size() * 4);
  return result;
}

int largestChannelDifference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      // All four bytes count, alpha included: 0xFF102030 against 0xFF10201E differs by 2 in the
      // low byte, so the result is 2.
      int difference = std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
      largest = std::max(largest, difference);
    }
  }
  return largest;
}

// Where the top-level 'mdat' box (the media data) of an MP4 starts.
std::size_t mediaDataOffset(const std::string& mp4) {
  std::size_t at = 0;
  // Each box starts with a 4-byte big-endian size and a 4-byte type. The walk jumps by that size
  // until the type is mdat or fewer than 8 bytes remain; a 32-byte box at 0 sends the next read to
  // 32.
  while (at + 8 <= mp4.size() && mp4.compare(at + 4, 4, "mdat") != 0) {
    auto byte = [&](std::size_t k) { return std::size_t(std::uint8_t(mp4[at + k])); };
    at += byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  }
  return at;
}

Image copyImage(const fs::path& file, MediaTime at) {
  auto image = AssetImageGenerator(file).copyImage(at);
  // A failure is recorded without ending the test, and a 0 by 0 image is returned so the caller
  // can go on.
  EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.error().localizedDescription);
  return image.ok() ? std::move(image).value() : Image(0, 0);
}

TEST(AssetImageGeneratorTest, FramesMatchTheFfmpegProgramAtTheSameTime) {
  if (!FfmpegProgram::exists()) {
    GTEST_SKIP() << "the ffmpeg program is not installed";
  }
  // 1/60 s falls between the first two frames; 59/30 s is the last frame.
  for (MediaTime at : {MediaTime{1, 60}, MediaTime{3, 2}, MediaTime{59, 30}}) {
    SCOPED_TRACE(at.seconds());
    Image image = copyImage(video, at);
    ASSERT_EQ(image.width(), videoWidth);
    ASSERT_EQ(image.height(), videoHeight);
    ASSERT_EQ(image.stride(), videoWidth * 4);
    auto expected = FfmpegProgram::frameAt(video, at.seconds());
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->size(), std::size_t(videoWidth * videoHeight));
    // At most 2 per channel away from ffmpeg's own frame at the same time.
    EXPECT_LE(largestChannelDifference(words(image), *expected), 2);
  }
}

TEST(AssetImageGeneratorTest, DifferentTimesGiveDifferentFramesAndTheEndGivesTheLast) {
  auto cover = words(copyImage(video, {1, 60}));
  auto later = words(copyImage(video, {3, 2}));
  auto last = words(copyImage(video, {59, 30}));
  // Ten seconds is far past the 2 s clip, so this must equal the last frame at 59/30 s.
  auto beyondTheEnd = words(copyImage(video, {10, 1}));

  EXPECT_GT(largestChannelDifference(cover, later), 100);
  EXPECT_EQ(beyondTheEnd, last);
  for (std::uint32_t word : cover) {
    ASSERT_EQ(word >> 24, 0xFFu) << "still frames are opaque";
  }
}

TEST(AssetImageGeneratorTest, UnusableFilesGiveReadableErrors) {
  std::string real = readAll(video);
  ASSERT_GT(real.size(), 4096u);
  std::string faststart = readAll(faststartVideo);
  // The prefix below ends 64 bytes into the media data, so the index is whole but no frame
  // decodes. The assertion checks that mdat was found in the front half.
  std::size_t mediaData = mediaDataOffset(faststart);
  ASSERT_LT(mediaData, faststart.size() / 2);
  struct Case {
    std::string name;
    fs::path file;
    MediaErrorCode code;
    std::string description;
  };
  // Descriptions are matched as prefixes, so a bare "couldn't be opened: " accepts any reason
  // after it. The noFrame message prints 1/60 s as 0.017 s.
  const Case cases[] = {
      {"missing", scratch() / "missing.mp4", MediaErrorCode::cannotOpen,
       "The file couldn't be opened: No such file or directory"},
      {"text", writeFile("notes.mp4", "This is a text file, not a video.\n"),
       MediaErrorCode::cannotOpen, "The file couldn't be opened: "},
      {"empty", writeFile("empty.mp4", ""), MediaErrorCode::cannotOpen,
       "The file couldn't be opened: "},
      {"half", writeFile("half.mp4", real.substr(0, real.size() / 2)), MediaErrorCode::cannotOpen,
       "The file couldn't be opened: "},
      {"first KB", writeFile("head.mp4", real.substr(0, 1024)), MediaErrorCode::cannotOpen,
       "The file couldn't be opened: "},
      {"index but no frames", writeFile("index.mp4", faststart.substr(0, mediaData + 64)),
       MediaErrorCode::noFrame, "No frame could be decoded at 0.017 s"},
      {"audio only", audioOnly, MediaErrorCode::noVideoTrack, "The file contains no video track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = AssetImageGenerator(c.file).copyImage({1, 60});
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().domain, "media");
    EXPECT_EQ(image.error().code, static_cast<int>(c.code));
    EXPECT_EQ(image.error().localizedDescription.rfind(c.description, 0), 0u)
        << image.error().localizedDescription;
  }
}

TEST(AssetImageGeneratorTest, AnInterruptedDownloadStillGivesTheFramesItHolds) {
  // With the index first, the front half of the file holds the early frames.
  std::string faststart = readAll(faststartVideo);
  fs::path half = writeFile("half.mp4", faststart.substr(0, faststart.size() / 2));

  // The half file's cover must equal the full clip's cover word for word. At the last frame's time
  // only the size is checked.
  EXPECT_EQ(words(copyImage(half, {1, 60})), words(copyImage(video, {1, 60})));
  Image late = copyImage(half, {59, 30});
  EXPECT_EQ(late.width(), videoWidth);
  EXPECT_EQ(late.height(), videoHeight);
}

TEST(AssetImageGeneratorTest, InvalidTimesAreRefused) {
  for (MediaTime at : {MediaTime{1, 0}, MediaTime{1, -60}, MediaTime{-1, 60}}) {
    auto image = AssetImageGenerator(video).copyImage(at);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().code, static_cast<int>(MediaErrorCode::invalidTime));
  }
}

TEST(AssetImageGeneratorTest, PathsAreFilesNeverOtherProtocols) {
  // Without care FFmpeg would read this as a URL and fetch it.
  auto image = AssetImageGenerator("http://127.0.0.1:9/video.mp4").copyImage({1, 60});
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().localizedDescription,
            "The file couldn't be opened: No such file or directory");
}

}  // namespace
}  // namespace media
