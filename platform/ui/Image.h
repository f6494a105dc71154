#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace media {
class Image;
}

namespace ui {

class SvgDocument;

// An image a view shows: raster pixels (a decoded photo or a video frame) or a
// vector document (the named images), drawn at any scale.
class Image {
 public:
  // The image `resources/images/<name>.svg`; none when it is missing or unreadable.
  static std::shared_ptr<Image> named(const std::string& name);
  // A JPEG or PNG decoded; none for bytes that are neither.
  static std::shared_ptr<Image> fromData(const foundation::Bytes& data);
  // Raster pixels shown at one pixel per point.
  explicit Image(std::shared_ptr<const media::Image> pixels);
  ~Image();

  // The size in points.
  Size size() const { return size_; }
  bool isVector() const { return svg_ != nullptr; }
  // The image as JPEG at `quality` (0–1); none when encoding fails.
  std::optional<foundation::Bytes> jpegData(double quality) const;
  // The pixels for drawing at `pixelsPerPoint`: a raster image as it is, a
  // vector image rendered at that scale (kept for the next call).
  std::shared_ptr<const media::Image> rasterized(double pixelsPerPoint) const;

 private:
  explicit Image(std::unique_ptr<SvgDocument> svg);

  std::shared_ptr<const media::Image> pixels_;
  std::unique_ptr<SvgDocument> svg_;
  Size size_;
  mutable std::mutex cacheMutex_;
  mutable std::map<double, std::shared_ptr<const media::Image>> rendered_;
};

}  // namespace ui
