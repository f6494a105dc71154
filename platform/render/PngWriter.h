#pragma once

#include <filesystem>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/render/PixelBuffer.h"

namespace media {
class Image;
}

namespace render {

// PNG files of rendered pixels, for screenshots and tests.
class PngWriter {
 public:
  static foundation::Result<foundation::Bytes> encode(const PixelBuffer& pixels);
  // Writes the file whole or leaves what was there.
  static foundation::Status write(const PixelBuffer& pixels, const std::filesystem::path& path);
  static foundation::Status write(const media::Image& image, const std::filesystem::path& path);
};

}  // namespace render
