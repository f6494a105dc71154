#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/ui/SvgDocument.h"

namespace ui {

Image::Image(std::shared_ptr<const media::Image> pixels) : pixels_(std::move(pixels)) {
  if (pixels_)
    size_ = {static_cast<double>(pixels_->width()), static_cast<double>(pixels_->height())};
}

Image::Image(std::unique_ptr<SvgDocument> svg) : svg_(std::move(svg)), size_(svg_->size()) {}

Image::~Image() = default;

std::shared_ptr<Image> Image::named(const std::string& name) {
  const auto path = foundation::Bundle::main().path("images/" + name, "svg");
  if (!path)
    return nullptr;
  auto svg = SvgDocument::load(*path);
  if (!svg)
    return nullptr;
  return std::shared_ptr<Image>(new Image(std::move(svg)));
}

std::shared_ptr<Image> Image::fromData(const foundation::Bytes& data) {
  auto decoded = media::ImageCodec::decode(data);
  if (!decoded.ok())
    return nullptr;
  return std::make_shared<Image>(std::make_shared<const media::Image>(std::move(decoded).value()));
}

std::optional<foundation::Bytes> Image::jpegData(double quality) const {
  const auto pixels = rasterized(1);
  if (!pixels)
    return std::nullopt;
  auto encoded = media::ImageCodec::jpegData(*pixels, quality);
  if (!encoded.ok())
    return std::nullopt;
  return std::move(encoded).value();
}

std::shared_ptr<const media::Image> Image::rasterized(double pixelsPerPoint) const {
  if (!svg_)
    return pixels_;
  std::lock_guard lock(cacheMutex_);
  auto& cached = rendered_[pixelsPerPoint];
  if (!cached)
    cached = svg_->render(pixelsPerPoint);
  return cached;
}

}  // namespace ui
