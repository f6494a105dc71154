#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/PngWriter.h"
#include "platform/render/ScaledImageCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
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

// A portrait video frame's cover: soft ramps with blocks of detail.
std::shared_ptr<const foundation::Bytes> coverJpeg(int width, int height, int seed) {
  media::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto red = static_cast<std::uint32_t>((x / 3 + seed) & 0xff);
      const auto green = static_cast<std::uint32_t>(y * 255 / height);
      const auto blue = static_cast<std::uint32_t>(((x ^ y) >> 3) * 9 & 0xff);
      std::uint32_t argb = 0xff000000u | red << 16 | green << 8 | blue;
      std::memcpy(image.data() + y * image.stride() + x * 4, &argb, sizeof argb);
    }
  }
  return std::make_shared<const foundation::Bytes>(media::ImageCodec::jpegData(image, 0.5).value());
}

// Counted from the global queue's threads as well.
std::atomic<int> decodes = 0;
std::atomic<int> mainThreadDecodes = 0;
std::thread::id mainThread;

foundation::Result<media::Image> countedDecode(const foundation::Bytes& bytes, int width,
                                               int height) {
  ++decodes;
  if (std::this_thread::get_id() == mainThread)
    ++mainThreadDecodes;
  return media::ImageCodec::decodeReduced(bytes, width, height);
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

// The mean difference of the colour components, 0–255.
double meanDifference(const Frame& a, const Frame& b) {
  double total = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Pixel one = a.at(x, y);
      const Pixel other = b.at(x, y);
      total += std::abs(one.red - other.red) + std::abs(one.green - other.green) +
               std::abs(one.blue - other.blue);
    }
  }
  return total / (3.0 * a.width() * a.height());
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

// The covers a window shows are decoded and scaled on the global queue as
// their views are laid out, each only as large as it is drawn, so its frame
// only draws what was made: the pixels a cover decoded as it is drawn gives.
TEST_F(ImageTest, CoversInAWindowAreMadeOffTheMainThreadAtTheSizeTheyAreDrawn) {
  mainThread = std::this_thread::get_id();
  const double scale = ui::Screen::main().scale();
  struct Place {
    ui::Rect frame;
    ui::ContentMode mode;
    std::shared_ptr<const foundation::Bytes> cover;
  };
  const Place places[] = {
      // two grid cells
      {{5, 5, 85, 118}, ui::ContentMode::scaleAspectFill, coverJpeg(540, 960, 0)},
      {{100, 5, 85, 118}, ui::ContentMode::scaleAspectFill, coverJpeg(540, 960, 90)},
      {{5, 130, 60, 60}, ui::ContentMode::scaleAspectFit, coverJpeg(540, 960, 40)},
      // an eighth of the cover exactly: decoded at that size, not scaled
      {{70, 130, 67.5 / scale, 120 / scale}, ui::ContentMode::scaleToFill, coverJpeg(540, 960, 70)},
      // drawn larger than the cover: decoded whole
      {{5, 200, 90, 100}, ui::ContentMode::scaleAspectFill, coverJpeg(60, 100, 20)},
  };
  const int count = static_cast<int>(std::size(places));
  // The same places in a window, and in a plain root where each cover is
  // decoded as it is drawn.
  auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 200, 310});
  window->setBackgroundColor(ui::Color::white());
  auto plain = whiteRoot(200, 310);
  std::vector<std::shared_ptr<ui::ImageView>> views[2];
  decodes = 0;
  mainThreadDecodes = 0;
  for (const Place& place : places) {
    for (int tree = 0; tree < 2; ++tree) {
      auto view = std::make_shared<ui::ImageView>(place.frame);
      view->setContentMode(place.mode);
      view->setImage(ui::Image::fromEncoded(place.cover, countedDecode));
      (tree == 0 ? static_cast<ui::View&>(*window) : *plain).addSubview(view);
      views[tree].push_back(view);
    }
  }
  // Cells reused in one layout trade covers before any is drawn.
  for (auto& [one, other] : {std::pair{views[0][0], views[0][1]}, {views[1][0], views[1][1]}}) {
    auto image = one->image();
    one->setImage(other->image());
    other->setImage(image);
  }
  EXPECT_EQ(mainThreadDecodes, 0);

  const Frame made = render(*window, scale);
  EXPECT_EQ(decodes, count) << "one decode a cover, none again for the traded ones";
  EXPECT_EQ(mainThreadDecodes, 0) << "the frame only waited for them";
  EXPECT_TRUE(samePixels(made, render(*plain, scale)));
  EXPECT_EQ(mainThreadDecodes, count) << "the plain root's covers, decoded as drawn";

  // Decoded whole and scaled down from there, the covers look the same; a
  // reduction a step too small already differs by more than a level.
  const std::size_t traded[] = {1, 0, 2, 3, 4};
  for (std::size_t i = 0; i < views[1].size(); ++i)
    views[1][i]->setImage(ui::Image::fromData(*places[traded[i]].cover));
  EXPECT_LT(meanDifference(made, render(*plain, scale)), 1.0);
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
  EXPECT_EQ(decodes, 3) << "each first drawing decodes";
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
