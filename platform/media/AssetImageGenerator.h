#pragma once

#include <filesystem>

#include "platform/foundation/Result.h"
#include "platform/media/Image.h"
#include "platform/media/MediaTime.h"

namespace media {

// Makes still images from the first video track of a media file. The track's
// display transform (rotation) is not applied.
class AssetImageGenerator {
 public:
  explicit AssetImageGenerator(std::filesystem::path file);

  // The frame shown at `at`: the first frame whose time is at or after it, or
  // the last frame of the track when `at` lies beyond its end. The image is
  // opaque. Errors (domain "media") name what went wrong: a file that cannot be
  // opened or read, no video track, or no frame decoded.
  foundation::Result<Image> copyImage(MediaTime at) const;

 private:
  std::filesystem::path file_;
};

}  // namespace media
