#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/Image.h"

namespace media {

// Images of the size last asked for, lent out and taken back when their last
// holder lets go, so that a player draws frame after frame into the same few
// images. Images may be taken and let go on any thread.
class FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  // A free image of `width` x `height`, holding whatever it held before; a
  // new one when none is free; none when memory runs out.
  std::shared_ptr<Image> take(int width, int height);

 private:
  void giveBack(Image* image);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Image>> free_;
};

}  // namespace media
