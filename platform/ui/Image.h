#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace media {
class Image;
}

namespace ui {

class SvgDocument;

// An image a view shows: raster pixels (a decoded photo or a video frame) or a
// vector document (the named images), drawn at any scale. Its identity is
// what a renderer keys the forms it makes of it by, so share it, don't copy it.
class Image : public std::enable_shared_from_this<Image> {
 public:
  using Decoder = foundation::Result<media::Image> (*)(const foundation::Bytes&);

  // The image `resources/images/<name>.svg`; none when it is missing or unreadable.
  static std::shared_ptr<Image> named(const std::string& name);
  // A JPEG or PNG decoded; none for bytes that are neither.
  static std::shared_ptr<Image> fromData(const foundation::Bytes& data);
  // A JPEG or PNG that keeps its bytes (shared, not copied) rather than its
  // pixels: decoded at once on a global queue, so the caller's thread goes
  // on, and again only when pixels are asked for while no one holds the last
  // ones, so a renderer that keeps what it draws never decodes it twice. None
  // for bytes whose header does not read; bytes that fail later give no pixels.
  static std::shared_ptr<Image> fromEncoded(std::shared_ptr<const foundation::Bytes> data,
                                            Decoder decode = defaultDecoder());
  // Raster pixels shown at one pixel per point.
  explicit Image(std::shared_ptr<const media::Image> pixels);
  ~Image();

  // The size in points.
  Size size() const { return size_; }
  bool isVector() const { return svg_ != nullptr; }
  // Whether pixels asked for may be decoded anew each time (see fromEncoded).
  bool isEncoded() const { return encoded_ != nullptr; }
  // The image as JPEG at `quality` (0–1); none when encoding fails.
  std::optional<foundation::Bytes> jpegData(double quality) const;
  // The pixels for drawing at `pixelsPerPoint`: a raster image as it is, a
  // vector image rendered at that scale (kept for the next call); none when
  // an encoded image no longer decodes.
  std::shared_ptr<const media::Image> rasterized(double pixelsPerPoint) const;

 private:
  explicit Image(std::unique_ptr<SvgDocument> svg);
  static Decoder defaultDecoder();
  static std::shared_ptr<const media::Image> decoded(const foundation::Bytes& data, Decoder decode);
  std::shared_ptr<const media::Image> decodedPixels() const;

  std::shared_ptr<const media::Image> pixels_;
  std::unique_ptr<SvgDocument> svg_;
  std::shared_ptr<const foundation::Bytes> encoded_;
  Decoder decode_ = nullptr;
  Size size_;
  mutable std::mutex cacheMutex_;
  mutable std::map<double, std::shared_ptr<const media::Image>> rendered_;
  // An encoded image's pixels: the decode started when it was made, until
  // first asked for; then the last ones, while someone else holds them.
  mutable std::shared_future<std::shared_ptr<const media::Image>> firstDecode_;
  mutable std::weak_ptr<const media::Image> lastDecoded_;
  mutable bool undecodable_ = false;
};

}  // namespace ui
