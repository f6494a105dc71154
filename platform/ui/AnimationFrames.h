#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace media {
class Image;
}

namespace ui {

class Image;

// The frames of an animation drawn at one size in pixels, into one image
// that holds the frame shown. Each frame's drawing is kept,
// within a budget, as the box that holds its ink and those pixels: showing
// it again is a copy, and the pixels that differ from the frame before are
// known, so only they need drawing anew.
class AnimationFrames {
 public:
  // Pixels of the image, [x0, x1) x [y0, y1).
  struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
  };

  // Draws frame `frame` into the cleared image: `width` x `height` pixels,
  // `stride` bytes a row.
  using Drawer = std::function<void(std::size_t frame, std::uint32_t* pixels, int width, int height,
                                    int stride)>;

  AnimationFrames(Drawer drawer, std::size_t frameCount, int width, int height);
  ~AnimationFrames();

  int width() const;
  int height() const;
  // The image holding the frame shown, changed in place by `show`.
  const std::shared_ptr<Image>& image() const { return image_; }

  // Puts `frame` in the image (the first one shown, or in place of the one
  // before) and returns the pixels that changed.
  Box show(std::size_t frame);

 private:
  struct Drawn {
    Box ink;
    std::vector<std::uint32_t> pixels;  // the ink box's, row by row
    // The pixels that differ from the frame shown before it last time: an
    // animation shows its frames in the same order loop after loop.
    std::optional<std::size_t> shownAfter;
    Box changedSince;

    // Row `y` of the frame from column `x0` on, `count` pixels.
    void copyRow(int y, int x0, int count, std::uint32_t* row) const;
  };

  Box differing(const Drawn& before, const Drawn& after);
  // `differing` of two kept frames, remembered while `frame` keeps following
  // the same one.
  Box changedBetween(std::size_t before, std::size_t frame);
  // Writes `box` of `drawn` into the image.
  void paste(const Drawn& drawn, Box box);

  // The drawer's drawing of `frame` into the image, kept when the budget allows.
  void draw(std::size_t frame);
  void clear(Box box);
  Box inkOfImage() const;
  const Drawn* kept(std::optional<std::size_t> frame) const;

  Drawer drawer_;
  std::shared_ptr<media::Image> pixels_;
  std::shared_ptr<Image> image_;
  std::optional<std::size_t> shown_;
  Box shownInk_;
  std::vector<std::optional<Drawn>> kept_;  // by frame number
  std::size_t keptBytes_ = 0;
  // Rows being compared, kept for their memory.
  std::vector<std::uint32_t> was_;
  std::vector<std::uint32_t> is_;
};

}  // namespace ui
