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

std::shared_ptr<Image> Image::fromEncoded(std::shared_ptr<const foundation::Bytes> data,
                                          Decoder decode) {
  if (!data)
    return nullptr;
  auto decoded = decode(*data);
  if (!decoded.ok())
    return nullptr;
  auto image =
      std::make_shared<Image>(std::make_shared<const media::Image>(std::move(decoded).value()));
  image->firstDecoded_ = std::move(image->pixels_);
  image->encoded_ = std::move(data);
  image->decode_ = decode;
  return image;
}

Image::Decoder Image::defaultDecoder() {
  return &media::ImageCodec::decode;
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
  if (encoded_)
    return decodedPixels();
  if (!svg_)
    return pixels_;
  std::lock_guard lock(cacheMutex_);
  auto& cached = rendered_[pixelsPerPoint];
  if (!cached)
    cached = svg_->render(pixelsPerPoint);
  return cached;
}

std::shared_ptr<const media::Image> Image::decodedPixels() const {
  std::lock_guard lock(cacheMutex_);
  if (firstDecoded_) {
    lastDecoded_ = firstDecoded_;
    return std::move(firstDecoded_);
  }
  if (auto held = lastDecoded_.lock())
    return held;
  auto decoded = decode_(*encoded_);
  if (!decoded.ok())
    return nullptr;
  auto pixels = std::make_shared<const media::Image>(std::move(decoded).value());
  lastDecoded_ = pixels;
  return pixels;
}

}  // namespace ui
