/*
 * Tests ImageCodec's JPEG and PNG encoding and decoding on generated pictures. Round trips must
 * keep the picture, quality sets the quantization tables, alpha is flattened for JPEG and kept
 * exactly for PNG, and damaged input fails in the media domain. Reduced decodes must pick the
 * smallest eighth that covers a requested size. jpegSegment walks the encoded bytes so the tests
 * can read the tables and frame header that were written.
 */
#include "platform/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace media {
namespace {

std::uint32_t pixel(const Image& image, int x, int y) {
  std::uint32_t word;
  // Rows are addressed through the stride, so padding at the end of a row never shifts the pixels.
  std::memcpy(&word, image.data() + y * image.stride() + x * 4, 4);
  return word;
}

void setPixel(Image& image, int x, int y, std::uint32_t word) {
  std::memcpy(image.data() + y * image.stride() + x * 4, &word, 4);
}

std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return a << 24 | r << 16 | g << 8 | b;
}

int channel(std::uint32_t word, int shift) {
  return static_cast<int>(word >> shift & 0xFF);
}

// Smooth colour ramps plus a checkered block: something a JPEG keeps well,
// with enough detail that quality shows in the size.
Image testPicture(int width = 96, int height = 64) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Columns from 64 on form a checker of 2x2 cells. Elsewhere red follows x and green follows
      // y: at width 96, x = 48 gives red 48*255/96 = 127.
      bool checker = x >= 64 && ((x / 2 + y / 2) % 2 == 0);
      setPixel(
          image, x, y,
          checker ? argb(255, 250, 250, 250) : argb(255, x * 255 / width, y * 255 / height, 128));
    }
  }
  return image;
}

foundation::Bytes jpeg(const Image& image, double quality) {
  auto bytes = ImageCodec::jpegData(image, quality);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().localizedDescription);
  // A failed encode leaves a non-fatal failure and returns empty bytes.
  return bytes.ok() ? *bytes : foundation::Bytes{};
}

// The payload of the first JPEG marker segment of `type` (0xDB tables, 0xC0 frame).
std::optional<foundation::Bytes> jpegSegment(const foundation::Bytes& bytes, std::uint8_t type) {
  // Starts after the two-byte start-of-image marker. Each segment is FF, a type byte and a
  // big-endian length that counts itself but not the marker, so the payload runs from at+4 up to
  // at+2+length. The walk ends at a byte that is not FF or when the data runs out.
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    std::size_t length = bytes[at + 2] << 8 | bytes[at + 3];
    if (bytes[at + 1] == type && at + 2 + length <= bytes.size()) {
      return foundation::Bytes(bytes.begin() + at + 4, bytes.begin() + at + 2 + length);
    }
    at += 2 + length;
  }
  return std::nullopt;
}

TEST(ImageCodecTest, JpegRoundTripKeepsThePicture) {
  Image original = testPicture();
  auto decoded = ImageCodec::decode(jpeg(original, 0.5));
  ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
  ASSERT_EQ(decoded->width(), original.width());
  ASSERT_EQ(decoded->height(), original.height());

  // The ramps, away from the checkered block whose edges JPEG blurs.
  int largestDifference = 0;
  for (int y = 0; y < original.height(); ++y) {
    // Only columns 0 to 55, leaving 8 columns of margin before the checker at 64.
    for (int x = 0; x < 56; ++x) {
      std::uint32_t want = pixel(original, x, y);
      std::uint32_t got = pixel(*decoded, x, y);
      ASSERT_EQ(got >> 24, 0xFFu);
      for (int shift : {0, 8, 16}) {
        largestDifference =
            std::max(largestDifference, std::abs(channel(want, shift) - channel(got, shift)));
      }
    }
  }
  EXPECT_LE(largestDifference, 12);
}

TEST(ImageCodecTest, JpegQualityScalesTablesAndChromaIsHalved) {
  // libjpeg scales its standard luminance table (DC entry 16) by quality:
  // 16 at 50, 3 at 90, 1 at 100, and clamps to 255 at 1.
  struct Case {
    double quality;
    int dcQuantizer;
  };
  // Qualities 0 and -2 are expected to give the same table as the lowest setting.
  for (Case c : {Case{0.5, 16}, Case{0.9, 3}, Case{1.0, 1}, Case{0.0, 255}, Case{-2.0, 255}}) {
    SCOPED_TRACE(c.quality);
    auto tables = jpegSegment(jpeg(testPicture(), c.quality), 0xDB);
    ASSERT_TRUE(tables.has_value());
    // Byte 0 of the payload names the table, so byte 1 is its first entry, the DC quantizer.
    EXPECT_EQ((*tables)[1], c.dcQuantizer);
  }
  auto frame = jpegSegment(jpeg(testPicture(), 0.5), 0xC0);
  ASSERT_TRUE(frame.has_value());
  // In the frame payload, byte 5 is the component count and byte 7 holds the first component's
  // sampling factors, horizontal in the high nibble.
  ASSERT_EQ((*frame)[5], 3) << "three components";
  EXPECT_EQ((*frame)[7], 0x22) << "luma sampled 2x2 against chroma: 4:2:0";

  EXPECT_GT(jpeg(testPicture(), 0.9).size(), jpeg(testPicture(), 0.1).size());
}

TEST(ImageCodecTest, JpegFlattensAlphaAsOverBlack) {
  Image translucent(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Over black, a premultiplied pixel keeps its colour channels, so the decoded pixel should
      // be opaque and near 128, 0, 64.
      setPixel(translucent, x, y, argb(128, 128, 0, 64));  // premultiplied
    }
  }
  auto decoded = ImageCodec::decode(jpeg(translucent, 1.0));
  ASSERT_TRUE(decoded.ok());
  std::uint32_t got = pixel(*decoded, 8, 8);
  EXPECT_EQ(got >> 24, 0xFFu);
  EXPECT_NEAR(channel(got, 16), 128, 3);
  EXPECT_NEAR(channel(got, 8), 0, 3);
  EXPECT_NEAR(channel(got, 0), 64, 3);
}

TEST(ImageCodecTest, PngRoundTripKeepsAlphaExactly) {
  Image original(64, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 64; ++x) {
      // With 64 columns and 4 rows, x*4+y takes each value from 0 to 255 once. Every colour
      // channel is at most alpha, so each pixel is a valid premultiplied value: x = 10, y = 1
      // gives alpha 41, red 32, green 20 and blue 41.
      unsigned alpha = x * 4 + y;  // every alpha from 0 to 255
      unsigned red = alpha * 200 / 255;
      unsigned green = alpha * (x % 3) / 2;
      unsigned blue = alpha;
      setPixel(original, x, y, argb(alpha, red, green, blue));
    }
  }
  auto bytes = ImageCodec::pngData(original);
  ASSERT_TRUE(bytes.ok()) << bytes.error().localizedDescription;
  auto decoded = ImageCodec::decode(*bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
  ASSERT_EQ(decoded->width(), 64);
  ASSERT_EQ(decoded->height(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(pixel(*decoded, x, y), pixel(original, x, y)) << x << "," << y;
    }
  }
}

TEST(ImageCodecTest, DamagedOrForeignBytesGiveErrors) {
  foundation::Bytes goodJpeg = jpeg(testPicture(), 0.5);
  auto goodPng = ImageCodec::pngData(testPicture());
  ASSERT_TRUE(goodPng.ok());
  auto prefix = [](const foundation::Bytes& bytes, std::size_t size) {
    return foundation::Bytes(bytes.begin(), bytes.begin() + size);
  };
  foundation::Bytes junk(300);
  for (std::size_t i = 0; i < junk.size(); ++i) {
    // A fixed byte sequence, the same on every run.
    junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  foundation::Bytes markerThenJunk = {0xFF, 0xD8, 0xFF};
  markerThenJunk.insert(markerThenJunk.end(), junk.begin(), junk.end());
  foundation::Bytes pngSignatureThenJunk = prefix(*goodPng, 8);
  pngSignatureThenJunk.insert(pngSignatureThenJunk.end(), junk.begin(), junk.end());

  struct Case {
    std::string name;
    foundation::Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"junk", junk},
      {"JPEG marker then junk", markerThenJunk},
      {"JPEG header only", prefix(goodJpeg, 200)},
      {"JPEG cut in half", prefix(goodJpeg, goodJpeg.size() / 2)},
      {"PNG signature then junk", pngSignatureThenJunk},
      {"PNG cut in half", prefix(*goodPng, goodPng->size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the full and the reduced decoder must reject each case.
    for (const auto& image :
         {ImageCodec::decode(c.bytes), ImageCodec::decodeReduced(c.bytes, 8, 8)}) {
      ASSERT_FALSE(image.ok());
      EXPECT_EQ(image.error().domain, "media");
      EXPECT_FALSE(image.error().localizedDescription.empty());
    }
  }
}

// A reduced decode is the smallest of the decoder's eighths that still covers
// the size asked for, never larger than the image, and shows the picture.
TEST(ImageCodecTest, ReducedDecodeIsTheSmallestEighthCoveringTheSize) {
  const Image original = testPicture(540, 960);
  const foundation::Bytes bytes = jpeg(original, 0.5);
  struct Case {
    std::string name;
    int width;
    int height;
    int decodedWidth;
    int decodedHeight;
  };
  // Each eighth is n/8 of 540x960, rounded up: 3/8 gives 202.5, so 203, by 360. For 170x302, 2/8
  // (135x240) is too short, so 3/8 is chosen. For 400x10, 5/8 is about 338 wide and too narrow, so
  // 6/8 gives 405x720.
  const Case cases[] = {
      {"a grid cell: three eighths", 170, 302, 203, 360},
      {"an eighth exactly", 68, 120, 68, 120},
      {"tiny: one eighth", 1, 1, 68, 120},
      {"the width decides: six eighths", 400, 10, 405, 720},
      {"larger than the image: its own size", 600, 100, 540, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = ImageCodec::decodeReduced(bytes, c.width, c.height);
    ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
    EXPECT_EQ(decoded->width(), c.decodedWidth);
    EXPECT_EQ(decoded->height(), c.decodedHeight);
    // The middle of the left ramp, where the checkered block is far.
    const std::uint32_t want = pixel(original, 16, 480);
    // The same relative spot in the decoded image: x is scaled by the decoded width, and the row
    // is the middle one, since 480 is half of 960.
    const std::uint32_t got = pixel(*decoded, 16 * c.decodedWidth / 540, c.decodedHeight / 2);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(channel(got, shift), channel(want, shift), 8) << "channel at " << shift;
  }

  auto png = ImageCodec::pngData(testPicture(54, 96));
  ASSERT_TRUE(png.ok());
  auto decodedPng = ImageCodec::decodeReduced(*png, 8, 8);
  ASSERT_TRUE(decodedPng.ok());
  EXPECT_EQ(decodedPng->width(), 54) << "a PNG has no reductions";
}

}  // namespace
}  // namespace media
