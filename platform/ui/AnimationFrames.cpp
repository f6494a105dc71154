#include "platform/ui/AnimationFrames.h"

#include <rlottie.h>

#include <algorithm>
#include <cstring>

#include "platform/media/Image.h"
#include "platform/ui/Image.h"

namespace ui {
namespace {

using Box = AnimationFrames::Box;

// For the kept drawings of all frames together: the ink of a few dots takes
// a small part of it; an animation filling a large view keeps some frames.
constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

Box unite(Box a, Box b) {
  if (a.isEmpty())
    return b;
  if (b.isEmpty())
    return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

void AnimationFrames::Drawn::copyRow(int y, int x0, std::vector<std::uint32_t>& row) const {
  std::fill(row.begin(), row.end(), 0);
  if (y < ink.y0 || y >= ink.y1)
    return;
  const auto inkWidth = static_cast<std::size_t>(ink.x1 - ink.x0);
  std::copy_n(
      pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y - ink.y0) * inkWidth),
      inkWidth, row.begin() + (ink.x0 - x0));
}

AnimationFrames::AnimationFrames(rlottie::Animation& animation, std::size_t frameCount, int width,
                                 int height)
    : animation_(animation),
      pixels_(std::make_shared<media::Image>(width, height)),
      image_(std::make_shared<Image>(pixels_)),
      kept_(frameCount) {}

AnimationFrames::~AnimationFrames() = default;

int AnimationFrames::width() const {
  return pixels_->width();
}

int AnimationFrames::height() const {
  return pixels_->height();
}

AnimationFrames::Box AnimationFrames::show(std::size_t frame) {
  if (shown_ == frame)
    return {};
  const Drawn* before = kept(shown_);
  const Box inkBefore = shownInk_;
  const bool first = !shown_;
  const Drawn* after = kept(frame);
  clear(shownInk_);
  if (after != nullptr) {
    copy(*after);
  } else {
    draw(frame);
    after = kept(frame);
  }
  shown_ = frame;
  if (first)
    return {0, 0, width(), height()};
  if (before == nullptr || after == nullptr)
    return unite(inkBefore, shownInk_);
  return differing(*before, *after);
}

AnimationFrames::Box AnimationFrames::differing(const Drawn& before, const Drawn& after) {
  const Box both = unite(before.ink, after.ink);
  const auto width = static_cast<std::size_t>(both.x1 - both.x0);
  std::vector<std::uint32_t> was(width);
  std::vector<std::uint32_t> is(width);
  Box changed;
  for (int y = both.y0; y < both.y1; ++y) {
    before.copyRow(y, both.x0, was);
    after.copyRow(y, both.x0, is);
    auto [wasFrom, isFrom] = std::mismatch(was.begin(), was.end(), is.begin());
    if (wasFrom == was.end())
      continue;
    auto [wasTo, isTo] = std::mismatch(was.rbegin(), was.rend(), is.rbegin());
    const int x0 = both.x0 + static_cast<int>(wasFrom - was.begin());
    const int x1 = both.x0 + static_cast<int>(width) - static_cast<int>(wasTo - was.rbegin());
    changed = unite(changed, {x0, y, x1, y + 1});
  }
  return changed;
}

void AnimationFrames::draw(std::size_t frame) {
  rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(pixels_->data()),
                           static_cast<std::size_t>(width()), static_cast<std::size_t>(height()),
                           static_cast<std::size_t>(pixels_->stride()));
  animation_.renderSync(frame, surface);
  shownInk_ = inkOfImage();
  const auto inkWidth = static_cast<std::size_t>(shownInk_.x1 - shownInk_.x0);
  const auto inkHeight = static_cast<std::size_t>(shownInk_.y1 - shownInk_.y0);
  const std::size_t bytes = shownInk_.isEmpty() ? 0 : inkWidth * inkHeight * 4;
  if (frame >= kept_.size() || keptBytes_ + bytes > kKeptBytes)
    return;
  Drawn drawn{shownInk_, std::vector<std::uint32_t>(bytes / 4)};
  for (std::size_t row = 0; row < inkHeight; ++row) {
    std::memcpy(drawn.pixels.data() + row * inkWidth,
                pixels_->data() + (shownInk_.y0 + row) * pixels_->stride() + shownInk_.x0 * 4,
                inkWidth * 4);
  }
  kept_[frame] = std::move(drawn);
  keptBytes_ += bytes;
}

void AnimationFrames::clear(Box box) {
  for (int y = box.y0; y < box.y1; ++y) {
    std::memset(pixels_->data() + static_cast<std::ptrdiff_t>(y) * pixels_->stride() + box.x0 * 4,
                0, static_cast<std::size_t>(box.x1 - box.x0) * 4);
  }
}

void AnimationFrames::copy(const Drawn& drawn) {
  const auto inkWidth = static_cast<std::size_t>(drawn.ink.x1 - drawn.ink.x0);
  for (int y = drawn.ink.y0; y < drawn.ink.y1; ++y) {
    std::memcpy(
        pixels_->data() + static_cast<std::ptrdiff_t>(y) * pixels_->stride() + drawn.ink.x0 * 4,
        drawn.pixels.data() + static_cast<std::size_t>(y - drawn.ink.y0) * inkWidth, inkWidth * 4);
  }
  shownInk_ = drawn.ink;
}

AnimationFrames::Box AnimationFrames::inkOfImage() const {
  Box ink;
  for (int y = 0; y < height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        pixels_->data() + static_cast<std::ptrdiff_t>(y) * pixels_->stride());
    const auto* end = row + width();
    const auto* first = std::find_if(row, end, [](std::uint32_t pixel) { return pixel != 0; });
    if (first == end)
      continue;
    const auto* last =
        std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                     [](std::uint32_t pixel) { return pixel != 0; })
            .base();
    ink = unite(ink, {static_cast<int>(first - row), y, static_cast<int>(last - row), y + 1});
  }
  return ink;
}

const AnimationFrames::Drawn* AnimationFrames::kept(std::optional<std::size_t> frame) const {
  if (!frame || *frame >= kept_.size() || !kept_[*frame])
    return nullptr;
  return &*kept_[*frame];
}

}  // namespace ui
