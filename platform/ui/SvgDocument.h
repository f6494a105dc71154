#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/ui/Geometry.h"

namespace media {
class Image;
}

namespace ui {

// An SVG file parsed once and rendered at any scale (librsvg on Cairo).
class SvgDocument {
 public:
  // None when the file is missing or not SVG.
  static std::unique_ptr<SvgDocument> load(const std::filesystem::path& path);
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // The document's own size in points.
  Size size() const { return size_; }
  // The document drawn filling `size` scaled by `pixelsPerPoint`.
  std::shared_ptr<const media::Image> render(double pixelsPerPoint) const;

 private:
  struct Handle;
  SvgDocument(std::unique_ptr<Handle> handle, Size size);

  std::unique_ptr<Handle> handle_;
  Size size_;
};

}  // namespace ui
