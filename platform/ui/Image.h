#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Canvas.h"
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
  // Decodes bytes at the smallest size it reaches by itself that still covers
  // the width and height asked for.
  using Decoder = foundation::Result<media::Image> (*)(const foundation::Bytes&, int width,
                                                       int height);
  // Pixels of an encoded image being made off the calling thread.
  using Preparation = std::shared_future<std::shared_ptr<const media::Image>>;

  // The image `resources/images/<name>.svg`; none when it is missing or unreadable.
  static std::shared_ptr<Image> named(const std::string& name);
  // A JPEG or PNG decoded; none for bytes that are neither.
  static std::shared_ptr<Image> fromData(const foundation::Bytes& data);
  // A JPEG or PNG that keeps its bytes (shared, not copied) rather than its
  // pixels: decoded for the size it is drawn at, on a global queue once
  // `prepare` names that size, and again only when pixels of a size are asked
  // for while no one holds the last ones, so a renderer that keeps what it
  // draws never decodes it twice. None for bytes whose header does not read;
  // bytes that fail later give no pixels.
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
  // The pixels at `pixelsPerPoint` scaled with good filtering to exactly
  // `width` x `height`: an encoded image decoded only as large as that needs,
  // by what `prepare` made when it was asked for this size. None when there
  // are no pixels or no memory for them.
  std::shared_ptr<const media::Image> scaledPixels(double pixelsPerPoint, int width,
                                                   int height) const;
  // For an encoded image drawn `width` x `height` device pixels large, starts
  // making on a global queue the pixels a renderer draws it from: those
  // pixels scaled to that size when it is smaller than the image either way,
  // else its own. What is made is kept while the preparation lives, so pixels
  // for a drawing that never comes are let go with it. None for other images
  // and for bytes that no longer decode.
  std::shared_ptr<const Preparation> prepare(int width, int height) const;

  // Where an image of `imageSize` lands in `destination` by `mode`.
  static Rect placedRect(Size imageSize, Rect destination, ContentMode mode);

 private:
  // An encoded image's pixels at one size: the preparation under way, then
  // the last ones made, while someone holds them.
  struct Made {
    std::weak_ptr<const Preparation> preparing;
    std::weak_ptr<const media::Image> last;
  };

  explicit Image(std::unique_ptr<SvgDocument> svg);
  static Decoder defaultDecoder();
  // `data` decoded and scaled to exactly `width` x `height`.
  static std::shared_ptr<const media::Image> decoded(const foundation::Bytes& data, Decoder decode,
                                                     int width, int height);
  static std::shared_ptr<const media::Image> scaled(std::shared_ptr<const media::Image> pixels,
                                                    int width, int height);
  std::shared_ptr<const media::Image> encodedPixels(int width, int height) const;

  std::shared_ptr<const media::Image> pixels_;
  std::unique_ptr<SvgDocument> svg_;
  std::shared_ptr<const foundation::Bytes> encoded_;
  Decoder decode_ = nullptr;
  Size size_;
  mutable std::mutex cacheMutex_;
  mutable std::map<double, std::shared_ptr<const media::Image>> rendered_;
  mutable std::map<std::pair<int, int>, Made> made_;
  mutable bool undecodable_ = false;
};

}  // namespace ui
