#include "platform/media/FramePool.h"

#include <algorithm>
#include <new>

namespace media {
namespace {

// A frame shown, one waiting for the main thread and one being drawn.
constexpr std::size_t kMostKeptFree = 3;

}  // namespace

std::shared_ptr<Image> FramePool::take(int width, int height) {
  std::unique_ptr<Image> image;
  {
    std::lock_guard lock(mutex_);
    // Images of another size are of no more use.
    std::erase_if(free_, [&](const auto& kept) {
      return kept->width() != width || kept->height() != height;
    });
    if (!free_.empty()) {
      image = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!image) {
    try {
      image = std::make_unique<Image>(width, height);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  std::weak_ptr<FramePool> pool = weak_from_this();
  return std::shared_ptr<Image>(image.release(), [pool](Image* lent) {
    if (auto strong = pool.lock()) {
      strong->giveBack(lent);
    } else {
      delete lent;
    }
  });
}

void FramePool::giveBack(Image* image) {
  std::unique_ptr<Image> returned(image);
  std::lock_guard lock(mutex_);
  if (free_.size() < kMostKeptFree)
    free_.push_back(std::move(returned));
}

}  // namespace media
