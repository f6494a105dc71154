#include "platform/ui/AnimationFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/ui/Image.h"

namespace {

constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::size_t kFrames = 12;

struct Animation {
  std::string name;
  int width;
  int height;
  ui::AnimationFrames::Drawer draw;
};

void fill(std::uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, std::uint32_t color) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      pixels[static_cast<std::size_t>(y) * (stride / 4) + x] = color;
  }
}

std::vector<std::uint32_t> pixelsOf(const ui::AnimationFrames& frames) {
  auto image = frames.image()->rasterized(1);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image->width()) * image->height());
  std::memcpy(pixels.data(), image->data(), pixels.size() * 4);
  return pixels;
}

// Frame after frame over two loops (the first drawn, the second from the
// frames kept where they fit) and then by jumps, the image shows what a
// fresh drawing of the frame shows, and the box returned holds every pixel
// that changed from the frame before.
TEST(AnimationFramesTest, EachFrameShowsItsDrawingAndTellsWhereItChanged) {
  const std::vector<Animation> animations = {
      // Two dots, one growing and shrinking, the other still; one frame blank.
      {"dots", 120, 80,
       [](std::size_t frame, std::uint32_t* pixels, int, int, int stride) {
         if (frame == 7)
           return;
         const int grow = static_cast<int>(frame < 6 ? frame : 11 - frame);
         fill(pixels, stride, 20 - grow, 30 - grow, 30 + grow, 40 + grow, kWhite);
         fill(pixels, stride, 80, 30, 90, 40, 0x80808080);
       }},
      // Frames filling most of a large image, less each frame: more than the
      // kept frames may hold.
      {"large frames", 1200, 1000,
       [](std::size_t frame, std::uint32_t* pixels, int width, int height, int stride) {
         fill(pixels, stride, 0, 0, width - 40 * static_cast<int>(frame), height,
              0xff000000 | static_cast<std::uint32_t>(frame));
       }},
  };
  std::vector<std::size_t> order;
  for (std::size_t step = 0; step < 2 * kFrames; ++step)
    order.push_back(step % kFrames);
  for (std::size_t frame : {3, 9, 7, 7, 2, 0})
    order.push_back(frame);

  for (const Animation& animation : animations) {
    SCOPED_TRACE(animation.name);
    ui::AnimationFrames frames(animation.draw, kFrames, animation.width, animation.height);
    std::vector<std::uint32_t> before;
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i) + ", frame " + std::to_string(order[i]));
      const ui::AnimationFrames::Box changed = frames.show(order[i]);
      const std::vector<std::uint32_t> shown = pixelsOf(frames);
      ui::AnimationFrames fresh(animation.draw, kFrames, animation.width, animation.height);
      fresh.show(order[i]);
      ASSERT_EQ(shown, pixelsOf(fresh));
      if (i == 0) {
        EXPECT_EQ(changed.x1 - changed.x0, animation.width);
        EXPECT_EQ(changed.y1 - changed.y0, animation.height);
        before = shown;
        continue;
      }
      int outside = 0;
      for (int y = 0; y < animation.height; ++y) {
        for (int x = 0; x < animation.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * animation.width + x;
          const bool inBox = x >= changed.x0 && x < changed.x1 && y >= changed.y0 && y < changed.y1;
          outside += shown[at] != before[at] && !inBox ? 1 : 0;
        }
      }
      EXPECT_EQ(outside, 0);
      before = shown;
    }
  }
}

}  // namespace
