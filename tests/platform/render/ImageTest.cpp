#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/PngWriter.h"
#include "platform/render/ScaledImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/support/render/RenderFixture.h"

namespace rendertest {
namespace {

constexpr ui::Color kRed{1, 0, 0, 1};
constexpr ui::Color kGreen{0, 1, 0, 1};
constexpr ui::Rect kImageFrame{20, 20, 40, 40};

std::uint32_t word(const media::Image& image, int x, int y) {
  std::uint32_t argb = 0;
  std::memcpy(&argb, image.data() + y * image.stride() + x * 4, sizeof argb);
  return argb;
}

// 40 x 20 pixels: red on the left half, green on the right.
std::shared_ptr<ui::Image> halves() {
  auto pixels = std::make_shared<media::Image>(40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::uint32_t argb = x < 20 ? 0xffff0000 : 0xff00ff00;
      std::memcpy(pixels->data() + y * pixels->stride() + x * 4, &argb, sizeof argb);
    }
  }
  return std::make_shared<ui::Image>(pixels);
}

// A JPEG of `width` x `height` with a diagonal ramp, so scaling shows.
std::shared_ptr<const foundation::Bytes> rampJpeg(int width, int height) {
  media::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto level = static_cast<std::uint32_t>((x * 255 / width + y * 255 / height) / 2);
      std::uint32_t argb = 0xff000000u | level << 16 | (255 - level) << 8 | (x % 7) * 30;
      std::memcpy(image.data() + y * image.stride() + x * 4, &argb, sizeof argb);
    }
  }
  return std::make_shared<const foundation::Bytes>(media::ImageCodec::jpegData(image, 0.8).value());
}

// Counted from the global queue's threads as well.
std::atomic<int> decodes = 0;

foundation::Result<media::Image> countedDecode(const foundation::Bytes& bytes) {
  ++decodes;
  return media::ImageCodec::decode(bytes);
}

bool samePixels(const Frame& a, const Frame& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!(a.at(x, y) == b.at(x, y))) {
        ADD_FAILURE() << "first difference at " << x << "," << y;
        return false;
      }
    }
  }
  return true;
}

class ImageTest : public RenderTest {
 protected:
  Frame renderImageView(ui::ContentMode mode) {
    auto root = whiteRoot(80, 80);
    auto view = std::make_shared<ui::ImageView>(halves());
    view->setFrame(kImageFrame);
    view->setContentMode(mode);
    root->addSubview(view);
    return render(*root);
  }
};

TEST_F(ImageTest, ContentModesPlaceTheImageInItsFrame) {
  struct Spot {
    int x;
    int y;
    ui::Color color;
  };
  struct Case {
    std::string name;
    ui::ContentMode mode;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {"fill stretches",
       ui::ContentMode::scaleToFill,
       {{22, 22, kRed}, {57, 57, kGreen}, {39, 40, kRed}, {41, 40, kGreen}}},
      {"aspect fit letterboxes",
       ui::ContentMode::scaleAspectFit,
       {{30, 25, ui::Color::white()},
        {30, 40, kRed},
        {50, 40, kGreen},
        {50, 55, ui::Color::white()}}},
      {"centre keeps the size",
       ui::ContentMode::center,
       {{22, 40, kRed}, {57, 40, kGreen}, {40, 25, ui::Color::white()}}},
  };
  for (const Case& c : cases) {
    Frame frame = renderImageView(c.mode);
    for (const Spot& spot : c.spots) {
      EXPECT_TRUE(frame.at(spot.x, spot.y).near(spot.color, 8))
          << c.name << " at " << spot.x << "," << spot.y;
    }
  }
}

TEST_F(ImageTest, AspectFillCoversItsWholeFrameAndStaysInside) {
  Frame frame = renderImageView(ui::ContentMode::scaleAspectFill);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      bool inside = kImageFrame.contains({x + 0.5, y + 0.5});
      Pixel pixel = frame.at(x, y);
      if (inside) {
        ASSERT_FALSE(pixel.near(ui::Color::white(), 40)) << "letterbox pixel at " << x << "," << y;
      } else {
        ASSERT_TRUE(pixel.near(ui::Color::white(), 0)) << "overflow at " << x << "," << y;
      }
    }
  }
  // The middle of the image shows: the halves meet at the frame's centre.
  EXPECT_TRUE(frame.at(25, 40).near(kRed, 8));
  EXPECT_TRUE(frame.at(55, 40).near(kGreen, 8));
}

// A cover drawn, replaced by another and drawn again (a grid cell scrolled
// away and back) is decoded only when it is made, and looks as the image
// decoded from the same bytes always did.
TEST_F(ImageTest, EncodedImageIsDecodedOnceAndDrawsAsItsPixels) {
  const auto bytes = rampJpeg(120, 60);
  struct Case {
    const char* name;
    ui::Rect frame;
    double scale;
  };
  for (const Case& c : {Case{"downscaled", {5, 5, 40, 30}, 2}, Case{"upscaled", {0, 0, 80, 80}, 2},
                        Case{"own size", {0, 0, 60, 30}, 2}}) {
    SCOPED_TRACE(c.name);
    decodes = 0;
    auto cover = ui::Image::fromEncoded(bytes, countedDecode);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size().width, 120);
    auto root = whiteRoot(80, 80);
    auto view = std::make_shared<ui::ImageView>(c.frame);
    view->setContentMode(ui::ContentMode::scaleAspectFill);
    root->addSubview(view);

    view->setImage(cover);
    render(*root, c.scale);
    view->setImage(halves());
    render(*root, c.scale);
    view->setImage(cover);
    const Frame again = render(*root, c.scale);
    EXPECT_EQ(decodes, 1);

    view->setImage(ui::Image::fromData(*bytes));
    EXPECT_TRUE(samePixels(again, render(*root, c.scale)));
  }

  // Bytes that fail only past their header draw nothing, and are not tried
  // again at every frame.
  decodes = 0;
  auto truncated = ui::Image::fromEncoded(
      std::make_shared<const foundation::Bytes>(bytes->begin(), bytes->end() - 40), countedDecode);
  ASSERT_TRUE(truncated);
  EXPECT_FALSE(truncated->rasterized(1));
  EXPECT_FALSE(truncated->rasterized(1));
  EXPECT_EQ(decodes, 1);
  EXPECT_FALSE(ui::Image::fromEncoded(std::make_shared<const foundation::Bytes>(20, 0xff)))
      << "a header that does not read";
}

// Kept drawings are bounded: past the budget the least recently drawn goes,
// and only that one is decoded again when asked for.
TEST_F(ImageTest, ScaledImagesPastTheBudgetDropTheLeastRecentlyDrawn) {
  render::ScaledImageCache cache(2 * 30 * 15 * 4);
  decodes = 0;
  auto a = ui::Image::fromEncoded(rampJpeg(60, 30), countedDecode);
  auto b = ui::Image::fromEncoded(rampJpeg(60, 30), countedDecode);
  auto c = ui::Image::fromEncoded(rampJpeg(60, 30), countedDecode);
  ASSERT_TRUE(a && b && c);
  auto draw = [&](const std::shared_ptr<ui::Image>& image) {
    return cache.scaled(*image, 1, 30, 15) != nullptr;
  };
  ASSERT_TRUE(draw(a) && draw(b) && draw(a) && draw(c));
  EXPECT_EQ(decodes, 3) << "each first drawing uses the pixels decoded as it was made";
  ASSERT_TRUE(draw(a));
  EXPECT_EQ(decodes, 3) << "a, drawn before c, stayed";
  ASSERT_TRUE(draw(b));
  EXPECT_EQ(decodes, 4) << "b, the least recently drawn, was dropped";

  ui::Image unshared(std::make_shared<const media::Image>(60, 30));
  EXPECT_EQ(cache.scaled(unshared, 1, 30, 15), nullptr) << "an image with no lasting identity";
}

TEST_F(ImageTest, RenderedImageIsWrittenAsPng) {
  auto root = whiteRoot(30, 20);
  root->addSubview(box({0, 0, 15, 20}, kRed));
  std::shared_ptr<media::Image> image = renderer_.renderImage(*root, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 60);
  EXPECT_EQ(image->height(), 40);
  EXPECT_EQ(word(*image, 10, 10), 0xffff0000u);
  EXPECT_EQ(word(*image, 50, 10), 0xffffffffu);

  auto path = std::filesystem::path(std::getenv("RECLIP_HOME")) / "frame.png";
  ASSERT_TRUE(render::PngWriter::write(*image, path));
  auto written = foundation::FileManager::contentsOf(path);
  ASSERT_TRUE(written);
  ASSERT_GT(written->size(), 8u);
  EXPECT_EQ(std::string(written->begin() + 1, written->begin() + 4), "PNG");

  EXPECT_FALSE(render::PngWriter::write(*image, path.parent_path() / "missing" / "frame.png"));
  EXPECT_FALSE(renderer_.renderImage(*box({0, 0, 0, 10}, kRed), 2));
  std::uint32_t pixel = 0;
  EXPECT_FALSE(renderer_.render(*root, {reinterpret_cast<std::uint8_t*>(&pixel), 1, 1, 2}, 1))
      << "a stride too short for the width";
}

}  // namespace
}  // namespace rendertest
