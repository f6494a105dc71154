#pragma once

#include <optional>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/media/Image.h"

namespace media {

// Turns JPEG and PNG files into images and images into JPEG or PNG bytes.
// Failures are errors of domain "media" with a readable description.
class ImageCodec {
 public:
  // Decodes JPEG or PNG bytes, told apart by their signature.
  static foundation::Result<Image> decode(const foundation::Bytes& bytes);
  // Decodes at the smallest size the decoder reaches by itself that still
  // covers `width` x `height`: a JPEG at n/8 of its size (its inverse DCT
  // scaled, as a thumbnail decode does), never above its own size; a PNG at
  // its own size.
  static foundation::Result<Image> decodeReduced(const foundation::Bytes& bytes, int width,
                                                 int height);
  // The width and height `decode` would give, read from the header alone;
  // none when the header does not read or the size would be refused.
  static std::optional<std::pair<int, int>> pixelSize(const foundation::Bytes& bytes);

  // Baseline JPEG with 4:2:0 chroma; quality 0..1 maps to libjpeg's 1..100
  // (0.5 is 50). Alpha is dropped as if the image were drawn over black, which
  // keeps premultiplied opaque frames exact.
  static foundation::Result<foundation::Bytes> jpegData(const Image& image, double quality);

  // 8-bit RGBA PNG, alpha kept (colours un-premultiplied).
  static foundation::Result<foundation::Bytes> pngData(const Image& image);
};

}  // namespace media
