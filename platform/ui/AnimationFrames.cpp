/*
 * Shows one frame of a drawn animation at a time in a single shared image, and reports the box
 * that changed so only that part needs drawing again. The drawer callback draws frames. For each
 * frame, the bounding box of its non-transparent pixels (its ink) and those pixels are kept while
 * the total stays within a byte budget. show switches frames either by pasting kept pixels, or by
 * clearing the old ink and drawing afresh. Each kept frame caches its changed box against the
 * frame shown before it.
 */
#include "platform/ui/AnimationFrames.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/media/Image.h"
#include "platform/ui/Image.h"

namespace ui {
namespace {

using Box = AnimationFrames::Box;

// For the kept drawings of all frames together: the ink of a few dots takes
// a small part of it; an animation filling a large view keeps some frames.
constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

// An empty box adds nothing; two non-empty boxes give the smallest box holding both.
Box unite(Box a, Box b) {
  if (a.isEmpty())
    return b;
  if (b.isEmpty())
    return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

// Fills count pixels of row y, starting at column x0: transparent everywhere, then the kept pixels
// where the span overlaps the ink. Example: with ink at x 10–30, x0 0 and count 20, columns 10–19
// are copied into row[10..19].
void AnimationFrames::Drawn::copyRow(int y, int x0, int count, std::uint32_t* row) const {
  std::fill_n(row, count, 0);
  const int from = std::max(ink.x0, x0);
  const int to = std::min(ink.x1, x0 + count);
  if (y < ink.y0 || y >= ink.y1 || from >= to)
    return;
  const auto inkWidth = static_cast<std::size_t>(ink.x1 - ink.x0);
  std::copy_n(
      pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y - ink.y0) * inkWidth +
                                                   static_cast<std::size_t>(from - ink.x0)),
      to - from, row + (from - x0));
}

AnimationFrames::AnimationFrames(Drawer drawer, std::size_t frameCount, int width, int height)
    : drawer_(std::move(drawer)),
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

// Showing the same frame again changes nothing, so the box is empty.
AnimationFrames::Box AnimationFrames::show(std::size_t frame) {
  if (shown_ == frame)
    return {};
  const Drawn* before = kept(shown_);
  const Drawn* after = kept(frame);
  const std::optional<std::size_t> beforeFrame = std::exchange(shown_, frame);
  const bool first = !beforeFrame;
  // Both kept: the image already shows the new frame wherever it differs
  // not from the old one.
  if (before != nullptr && after != nullptr) {
    // Only the changed box is pasted. Outside it the old and new frames hold the same pixels, so
    // the image already shows the new frame there.
    const Box changed = changedBetween(*beforeFrame, frame);
    paste(*after, changed);
    shownInk_ = after->ink;
    return changed;
  }
  const Box inkBefore = shownInk_;
  // Clearing the old ink leaves the image transparent, so the paste or the drawer starts from a
  // blank image.
  clear(inkBefore);
  if (after != nullptr) {
    paste(*after, after->ink);
    shownInk_ = after->ink;
  } else {
    draw(frame);
    after = kept(frame);
  }
  // The first frame shown reports the whole image.
  if (first)
    return {0, 0, width(), height()};
  // When either drawing is not kept, the change is bounded by the old and new ink together.
  if (before == nullptr || after == nullptr)
    return unite(inkBefore, shownInk_);
  return differing(*before, *after);
}

// For each row of the two inks' union, finds the first and last differing pixel and unites those
// spans. Example: for a union starting at x 10 and 20 wide, a first mismatch at index 3 and a last
// one 5 from the end give the span 13–25.
AnimationFrames::Box AnimationFrames::differing(const Drawn& before, const Drawn& after) {
  const Box both = unite(before.ink, after.ink);
  const auto width = static_cast<std::size_t>(both.x1 - both.x0);
  was_.resize(width);
  is_.resize(width);
  Box changed;
  for (int y = both.y0; y < both.y1; ++y) {
    before.copyRow(y, both.x0, static_cast<int>(width), was_.data());
    after.copyRow(y, both.x0, static_cast<int>(width), is_.data());
    auto [wasFrom, isFrom] = std::mismatch(was_.begin(), was_.end(), is_.begin());
    if (wasFrom == was_.end())
      continue;
    auto [wasTo, isTo] = std::mismatch(was_.rbegin(), was_.rend(), is_.rbegin());
    const int x0 = both.x0 + static_cast<int>(wasFrom - was_.begin());
    const int x1 = both.x0 + static_cast<int>(width) - static_cast<int>(wasTo - was_.rbegin());
    changed = unite(changed, {x0, y, x1, y + 1});
  }
  return changed;
}

// The result is cached per frame for the one frame it followed, so stepping through the same
// sequence again compares each pair only once.
AnimationFrames::Box AnimationFrames::changedBetween(std::size_t before, std::size_t frame) {
  Drawn& after = *kept_[frame];
  if (after.shownAfter != before) {
    after.changedSince = differing(*kept_[before], after);
    after.shownAfter = before;
  }
  return after.changedSince;
}

void AnimationFrames::paste(const Drawn& drawn, Box box) {
  for (int y = box.y0; y < box.y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels_->data() + static_cast<std::ptrdiff_t>(y) *
                                                                       pixels_->stride());
    drawn.copyRow(y, box.x0, box.x1 - box.x0, row + box.x0);
  }
}

// The drawer draws into the whole image; its ink is then found by scanning every pixel.
void AnimationFrames::draw(std::size_t frame) {
  drawer_(frame, reinterpret_cast<std::uint32_t*>(pixels_->data()), width(), height(),
          pixels_->stride());
  shownInk_ = inkOfImage();
  const auto inkWidth = static_cast<std::size_t>(shownInk_.x1 - shownInk_.x0);
  const auto inkHeight = static_cast<std::size_t>(shownInk_.y1 - shownInk_.y0);
  // Example: ink of 100 × 50 takes 20,000 bytes. A frame is kept only if its index is in range and
  // the total stays within 8 MiB. Once the budget is full, later frames are drawn every time they
  // are shown.
  const std::size_t bytes = shownInk_.isEmpty() ? 0 : inkWidth * inkHeight * 4;
  if (frame >= kept_.size() || keptBytes_ + bytes > kKeptBytes)
    return;
  Drawn drawn;
  drawn.ink = shownInk_;
  drawn.pixels.resize(bytes / 4);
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

// Bounding box of the non-zero pixels, with x1 and y1 exclusive (last points one past the last
// non-zero pixel). The box is empty for a fully transparent image.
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

// Null when there is no frame, when the frame is past the count, or when it was never kept.
const AnimationFrames::Drawn* AnimationFrames::kept(std::optional<std::size_t> frame) const {
  if (!frame || *frame >= kept_.size() || !kept_[*frame])
    return nullptr;
  return &*kept_[*frame];
}

}  // namespace ui
